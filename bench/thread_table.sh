#!/bin/bash
# The thread-count table: solve times of generated waveguide cases on "1pr" and on more threads,
# quiet, beside one busy process per processor, and confined to two processors, for one or two
# builds of the program (to compare a change against the build before it). Never part of the tests;
# takes several minutes. The load average is printed with every figure: compare like with like.
#
#   bench/thread_table.sh CASE_TOOL PROGRAM [OTHER_PROGRAM]
#
# CASE_TOOL is build/waveguide-case. Each line: case, mode, program, thread option, solve seconds
# (from "Solving linear system..." to "Solver finished.", summed over a sweep), whole-run seconds,
# iterations of the last solve, load average before the run.
set -euo pipefail
tool=$(readlink -f "$1"); shift
programs=()
for p in "$@"; do programs+=("$(readlink -f "$p")"); done
work=$(mktemp -d /tmp/tirvo-thread-table-XXXXXX)
trap 'stop_busy; rm -rf "$work"' EXIT
busy=()
start_busy() { for _ in $(seq "$(nproc)"); do (while :; do :; done) & busy+=($!); done; sleep 1; }
stop_busy() { for pid in "${busy[@]:-}"; do [ -n "$pid" ] && kill "$pid" 2>/dev/null || true; done; busy=(); }

# make NAME THREADS-OPTION-LIST... : writes the case NAME with the generator's arguments in $case_args
make_case() {
    local name=$1; shift
    mkdir -p "$work/$name"
    "$tool" "$work/$name/g" "$@" > /dev/null
}
set_threads() { # dir option
    sed -i "/^ProblemType = [0-9]*pr;$/d; s/^ElementsGroup = Guide;/ProblemType = $2;\nElementsGroup = Guide;/" "$1/g.dat"
}
run() { # label mode dir option program [wrapper...]
    local label=$1 mode=$2 dir=$3 option=$4 program=$5; shift 5
    set_threads "$dir" "$option"
    local load; load=$(cut -d' ' -f1-3 /proc/loadavg)
    (cd "$dir" && perl -MTime::HiRes=time -e '
        my $t0 = time; my ($sum, $st, $it) = (0, 0, "?");
        open(my $p, "-|", @ARGV) or die;
        while (<$p>) { my $now = time;
            if (/^Solving linear system/) { $st = $now } elsif (/^Solver finished/) { $sum += $now - $st }
            elsif (/^Iterations\s+:\s+(\d+)/) { $it = $1 } }
        close $p; printf "%.2f %.2f %s\n", $sum, time - $t0, $it;' -- "$@" "$program" g) |
        { read -r solve whole iterations
          printf "%-34s %-9s %-10s %-5s %8s s %8s s %6s it  [load %s]\n" "$label" "$mode" \
              "$(basename "$(dirname "$(dirname "$program")")")/$(basename "$program")" "$option" "$solve" "$whole" \
              "$iterations" "$load"; }
}

make_case large nx=29 ny=13 nz=12 L=0.01 order=2 frequency=10e9
make_case order3 nx=8 ny=4 nz=8 L=0.02 order=3 frequency=10e9
make_case sweep nx=4 ny=2 nz=8 L=0.02 order=2 sweep=8e9:12e9:0.5e9
make_case tiny nx=2 ny=1 nz=2 L=0.02 order=2 frequency=10e9
# The tiny case: 2,000 quasi-minimal residual iterations, whatever the convergence.
sed -i 's/^LinearSolver .*/LinearSolver None = Quasi_Minimal_Residual(2000, 100000, 0.0);/' "$work/tiny/g-5.dat"

printf "%-34s %-9s %-10s %-5s %10s %10s %9s\n" case mode program opt solve whole iterations
for program in "${programs[@]}"; do
    for mode in quiet loaded twocores; do
        wrapper=()
        [ "$mode" = loaded ] && start_busy
        [ "$mode" = twocores ] && wrapper=(taskset -c 0,1)
        for option in 1pr 8pr; do
            run "order 2, large guide" "$mode" "$work/large" "$option" "$program" "${wrapper[@]}"
        done
        for option in 1pr 6pr; do
            run "order 3 guide" "$mode" "$work/order3" "$option" "$program" "${wrapper[@]}"
        done
        for option in 1pr 8pr; do
            run "order 2 sweep, 9 frequencies" "$mode" "$work/sweep" "$option" "$program" "${wrapper[@]}"
        done
        for option in 1pr 4pr; do
            run "tiny guide, 2000 QMR iterations" "$mode" "$work/tiny" "$option" "$program" "${wrapper[@]}"
        done
        stop_busy
    done
done
