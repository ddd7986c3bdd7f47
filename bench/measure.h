#pragma once

#include <string>
#include <vector>

// What every benchmark program shares: medians and the rows of the final table.
namespace bench {

// The middle value (the mean of the two middle ones for an even count); 0 for none.
double median(std::vector<double> values);

// v with `decimals` digits after the point.
std::string fixed(double v, int decimals);

// One row of the table scripts/bench prints at the end: the figure, the app's value, the
// yardstick's value (or "–"), the result, the goal, and whether the goal is met.
void printRow(const std::string& figure, const std::string& app, const std::string& reference,
              const std::string& result, const std::string& goal, bool met);
// A row without a goal of its own (reported for information).
void printInfoRow(const std::string& figure, const std::string& app, const std::string& reference,
                  const std::string& result);
// A line under the table (how the figures were taken).
void printNote(const std::string& note);

// The value of "--name N" in argv, or fallback.
int intOption(int argc, char** argv, const std::string& name, int fallback);

}  // namespace bench
