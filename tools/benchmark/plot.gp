# CPU per tick against the number of other windows, from follower-benchmark --plot-data: the
# first line names the columns (N, then each follower nothing changing and moved, then F).
#   gnuplot -e "data='plot.dat'; output='docs/benchmark.png'" tools/benchmark/plot.gp
set terminal pngcairo size 960,600 font ",11"
set output output
set datafile missing "?"
set key autotitle columnhead
stats data using 1 nooutput
columns = STATS_columns
set logscale xy
set xrange [0.7:40000]
set yrange [10:1e6]
set format y "10^{%L}"
set xlabel "other windows (0 drawn at 1)"
set ylabel "CPU per tick (µs)"
set title "What one tick every 0.3 s costs, and the floor F of a bare wake-up"
set key top left box opaque maxrows 5
set grid
x(n) = n == 0 ? 1 : n
# Nothing changing drawn with dots, moved with squares, in the colour of the follower.
plot for [i=2:columns-1] data using (x($1)):i with linespoints lw 2 \
       pt (i % 2 ? 5 : 7) lc (i / 2), \
     data using (x($1)):columns with linespoints lw 2 pt 1 lc rgb "black" title "F"
