/*
 * Works out medians, reads number options and prints results as lines whose fields are separated
 * by "|", the first field telling rows from notes.
 */
#include "measure.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iomanip>
#include <sstream>

namespace bench {

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    // Sorted 1, 2, 3, 10 gives (2 + 3) / 2 = 2.5; sorted 1, 2, 10 gives 2.
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string fixed(double v, int decimals) {
    std::ostringstream out;
    out << std::fixed << std::setprecision(decimals) << v;
    return out.str();
}

void printRow(const std::string& figure, const std::string& app, const std::string& reference,
              const std::string& result, const std::string& goal, bool met) {
    std::printf("ROW|%s|%s|%s|%s|%s|%s\n", figure.c_str(), app.c_str(), reference.c_str(),
                result.c_str(), goal.c_str(), met ? "met" : "MISSED");
    // Output into a pipe is buffered in blocks, so the flush hands the row on at once.
    std::fflush(stdout);
}

void printInfoRow(const std::string& figure, const std::string& app, const std::string& reference,
                  const std::string& result) {
    std::printf("ROW|%s|%s|%s|%s|–|reported\n", figure.c_str(), app.c_str(), reference.c_str(),
                result.c_str());
    std::fflush(stdout);
}

void printNote(const std::string& note) {
    std::printf("NOTE|%s\n", note.c_str());
    std::fflush(stdout);
}

int intOption(int argc, char** argv, const std::string& name, int fallback) {
    // Stops before the last argument so that argv[i + 1] is a real value; a name without a value
    // gives the fallback. The first match wins.
    for (int i = 1; i + 1 < argc; ++i) {
        if (argv[i] == name) return std::atoi(argv[i + 1]);
    }
    return fallback;
}

}  // namespace bench
