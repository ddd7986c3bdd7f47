// The commit dialog opens without freezing the window: a working copy with 100,000 new files
// (in 100 folders, a line each), the dialog opened over them as a synchronisation does, and the
// UI thread's longest gap from the opening until every line is listed and 200 ms more. The
// files' names, sizes and first bytes are checked in a worker; the time until the list is
// complete is reported beside it.
// Usage: bench-commitdialog [--files N] [--runs N]
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTreeView>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <vector>

#include "base/worker.h"
#include "measure.h"
#include "stallprobe.h"
#include "ui/commitdialog.h"
#include "uiwait.h"

namespace {

constexpr double kGoalMs = 100;

}  // namespace

int main(int argc, char** argv) {
    const int files = bench::intOption(argc, argv, "--files", 100000);
    const int runs = bench::intOption(argc, argv, "--runs", 3);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QTemporaryDir dir;
    const std::string wc = dir.path().toStdString();
    std::vector<gitclone::StatusEntry> entries;
    entries.reserve(files);
    for (int i = 0; i < files; ++i) {
        const std::string rel =
            "src/d" + std::to_string(i % 100) + "/f" + std::to_string(i) + ".js";
        std::filesystem::create_directories((std::filesystem::path(wc) / rel).parent_path());
        std::ofstream(std::filesystem::path(wc) / rel) << "export const v = " << i << ";\n";
        entries.push_back({gitclone::StatusEntry::Kind::Untracked, rel, {}, false, true});
    }

    QWidget window;
    window.resize(760, 520);
    window.show();
    bench::StallProbe probe;
    std::vector<double> stalls, lists;
    for (int r = 0; r < runs; ++r) {
        // The synchronisation hands over the status it read; the copy is not the dialog's.
        auto handed = entries;
        bench::runFor(200);
        probe.reset();
        QElapsedTimer clock;
        clock.start();
        ui::askCommit(&window, wc, std::move(handed), [](const ui::CommitAnswer&) {});
        auto* dialog = window.findChild<QDialog*>(QStringLiteral("commitDialog"));
        auto* view = dialog->findChild<QTreeView*>(QStringLiteral("commitChanges"));
        bench::runUntil([&] { return view->model()->rowCount() == files; }, 300000);
        lists.push_back(static_cast<double>(clock.elapsed()));
        bench::runFor(200);
        stalls.push_back(probe.longestMs());
        dialog->reject();
        delete dialog;  // the next opening must not find this one
        bench::runFor(100);
    }
    base::shutdownWorkers(std::chrono::seconds(10));

    const double stall = bench::median(stalls);
    const std::string label = "open the commit dialog with " + std::to_string(files) + " new files";
    bench::printRow(label + ": longest UI stall", bench::fixed(stall, 1) + " ms", "–",
                    bench::fixed(stall, 1) + " ms", "≤ " + bench::fixed(kGoalMs, 0) + " ms",
                    stall <= kGoalMs);
    bench::printInfoRow(label + ": until every line is listed",
                        bench::fixed(bench::median(lists), 0) + " ms", "–", "in a worker");
    bench::printNote("commit dialog: median of " + std::to_string(runs) +
                     " openings, offscreen platform; the lines are 100 files each in 100 folders "
                     "(no generated folder folds them).");
    return stall <= kGoalMs ? 0 : 1;
}
