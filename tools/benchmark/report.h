#pragma once

// The benchmark's results as the markdown page docs/benchmark.md and as the data of its plot.

#include <ostream>

#include "results.h"

namespace sf::benchmark {

// Ratios are quoted only where both sides ran at least this many ticks (rounds).
constexpr double roundsForARatio = 20;

void writeReport(std::ostream& out, const Results& results);

// A header line naming the columns, then one line per window count: N, then CPU per tick in µs
// for each of ours, the Python peer and the shell peer (nothing changing, then moved every
// tick), then F; "?" where not measured.
void writePlotData(std::ostream& out, const Results& results);

}  // namespace sf::benchmark
