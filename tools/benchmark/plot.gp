# CPU per tick against the number of other windows, from follower-benchmark --plot-data.
#   gnuplot -e "data='plot.dat'; output='docs/benchmark.png'" tools/benchmark/plot.gp
set terminal pngcairo size 960,600 font ",11"
set output output
set datafile missing "?"
set logscale xy
set xrange [0.7:40000]
set yrange [10:1e9]
set format y "10^{%L}"
set xlabel "other windows (0 drawn at 1)"
set ylabel "CPU per tick (µs)"
set title "What one tick every 0.3 s costs, and the floor F of a bare wake-up"
set key top left box opaque maxrows 4
set grid
x(n) = n == 0 ? 1 : n
plot data using (x($1)):2 with linespoints lw 2 pt 7 lc rgb "#1f77b4" title "ours, nothing changes", \
     data using (x($1)):3 with linespoints lw 2 pt 5 dt 2 lc rgb "#1f77b4" title "ours, moved every tick", \
     data using (x($1)):4 with linespoints lw 2 pt 7 lc rgb "#2ca02c" title "Python peer, nothing changes", \
     data using (x($1)):5 with linespoints lw 2 pt 5 dt 2 lc rgb "#2ca02c" title "Python peer, moved", \
     data using (x($1)):6 with linespoints lw 2 pt 7 lc rgb "#d62728" title "shell peer, nothing changes", \
     data using (x($1)):7 with linespoints lw 2 pt 5 dt 2 lc rgb "#d62728" title "shell peer, moved", \
     data using (x($1)):8 with linespoints lw 2 pt 1 lc rgb "black" title "floor F"
