#include <future>

#include "base/context.h"
#include "base/process.h"
#include "base/searchpath.h"
#include "systemcheck/firstline.h"
#include "systemcheck/systemcheck.h"

namespace systemcheck {

Result checkOne(const Tool& tool, std::chrono::milliseconds limit) {
    Result result{tool, false, {}, {}, {}};
    // The first name found decides, whatever its run gives.
    if (const auto path = Locate(tool)) {
        result.Found = true;
        result.Path = *path;
        const auto ctx = base::Context::withTimeout(base::Context::background(), limit);
        // Started by the full path found, so the run cannot pick up a different file.
        // The first line as a console would show it, whichever stream it came on.
        base::RunOptions merged;
        merged.mergeStreams = true;
        const base::RunOutput out = base::run(ctx, {*path, tool.Args, {}, {}, {}}, merged);
        if (out.error && ctx.err()) {
            result.Error = "no answer within " + std::to_string(limit.count()) + " ms";
            result.NoAnswerAfter = limit;
        } else if (out.error) {
            result.Error = firstLine(out.output);
        } else {
            result.Version = firstLine(out.output);
        }
    }
    return result;
}

std::vector<Result> Check(std::chrono::milliseconds limit) {
    base::refreshSearchPath();
    // Side by side, so one slow tool costs at most one limit instead of one per tool.
    std::vector<std::future<Result>> pending;
    pending.reserve(Tools.size());
    for (const Tool& tool : Tools) {
        pending.push_back(
            std::async(std::launch::async, [&tool, limit] { return checkOne(tool, limit); }));
    }
    std::vector<Result> results;
    results.reserve(Tools.size());
    for (auto& p : pending) results.push_back(p.get());
    return results;
}

}  // namespace systemcheck
