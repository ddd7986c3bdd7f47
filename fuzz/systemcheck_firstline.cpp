// firstLine gives a piece of the output's first line: no line break, no white space at either
// end, and the same text however much follows the first break.

#include <string_view>

#include "base/trim.h"
#include "fuzzcheck.h"
#include "systemcheck/firstline.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view output(reinterpret_cast<const char*>(data), size);
    const std::string line = systemcheck::firstLine(output);

    FUZZ_CHECK(line.find_first_of("\r\n") == std::string::npos, fuzz::show(line));
    FUZZ_CHECK(base::trimSpace(line) == line, fuzz::show(line));
    const std::string_view head = output.substr(0, output.find_first_of("\r\n"));
    FUZZ_CHECK(head.find(line) != std::string_view::npos,
               fuzz::show(line) + " not in " + fuzz::show(head));
    FUZZ_CHECK(line.size() <= head.size(), fuzz::show(line));
    FUZZ_CHECK(systemcheck::firstLine(head) == line, fuzz::show(line));

    const std::string trimmed = base::trimSpace(output);
    FUZZ_CHECK(output.find(trimmed) != std::string_view::npos, fuzz::show(trimmed));
    FUZZ_CHECK(base::trimSpace(trimmed) == trimmed, fuzz::show(trimmed));
    return 0;
}
