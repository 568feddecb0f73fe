# Summary of a benchmark run's console output (bench.sh pipes every program's
# output through it): for every benchmark with a counter named "ratio",
# ending in "_ratio" or of the form "x_to_y", the counter's median over the
# repetitions of the run, its spread (lowest and highest) and the median of
# the path and baseline times and of the step times (counters ending in
# "_ms") beside it; then the ratios of separate benchmarks of the same program
# and run listed in PAIRS (path time over baseline time, medians). GOALS
# ("benchmark|counter|bound;...", the benchmark's name without its
# "/manual_time" or "/real_time") puts a bound beside a counter's median:
# "goal<=3 met" or "goal<=3 MISSED". Aggregate rows (_mean, _median,
# _stddev, _cv) are left to the reader.
function value(s,    n, c) {
    n = s + 0
    c = substr(s, length(s), 1)
    if (c == "k") n *= 1e3; else if (c == "M") n *= 1e6; else if (c == "G") n *= 1e9
    else if (c == "m") n *= 1e-3; else if (c == "u") n *= 1e-6; else if (c == "n") n *= 1e-9
    return n
}
function ns(v, unit) {
    return unit == "ms" ? v * 1e6 : unit == "us" ? v * 1e3 : unit == "s" ? v * 1e9 : v
}
function median(list,    a, n, i, j, t) {
    n = split(list, a, " ")
    for (i = 2; i <= n; i++) for (j = i; j > 1 && a[j - 1] + 0 > a[j] + 0; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
}
function lowest(list,    a, n, i, m) { n = split(list, a, " "); m = a[1]; for (i = 2; i <= n; i++) if (a[i] + 0 < m + 0) m = a[i]; return m }
function highest(list,    a, n, i, m) { n = split(list, a, " "); m = a[1]; for (i = 2; i <= n; i++) if (a[i] + 0 > m + 0) m = a[i]; return m }
BEGIN {
    # path benchmark | baseline benchmark, compared by their time column.
    n_pairs = split(PAIRS, pair_list, ";")
    n_goals = split(GOALS, goal_list, ";")
    for (g = 1; g <= n_goals; g++)
        if (split(goal_list[g], gp, "|") == 3) bound[gp[1] SUBSEP gp[2]] = gp[3]
}
/^== / { program = $2; next }
/^BM_/ {
    name = $1
    if (name ~ /_(mean|median|stddev|cv)$/) next
    key = program " " name
    if (!(key in seen)) { seen[key] = 1; order[++n_rows] = key }
    times[key] = times[key] " " ns($2, $3)
    for (i = 7; i <= NF; i++) {
        if (split($i, kv, "=") != 2) continue
        counter = kv[1]
        if (counter ~ /(^|_)ratio$/ || counter ~ /_to_/ || counter ~ /^(path|base)_/ || counter ~ /_ms$/) {
            ckey = key SUBSEP counter
            if (!(ckey in cseen)) { cseen[ckey] = 1; corder[key] = corder[key] " " counter }
            cvals[ckey] = cvals[ckey] " " value(kv[2])
        }
    }
}
END {
    print ""
    print "== ratios (median over the repetitions, [lowest, highest], n runs)"
    for (r = 1; r <= n_rows; r++) {
        key = order[r]
        nc = split(corder[key], cl, " ")
        line = ""; has = 0
        for (c = 1; c <= nc; c++) {
            ckey = key SUBSEP cl[c]
            n = split(cvals[ckey], dummy, " ")
            if (cl[c] ~ /ratio$/ || cl[c] ~ /_to_/) {
                has = 1
                m = median(cvals[ckey])
                line = line sprintf("  %s=%.3f [%.3f, %.3f] n=%d", cl[c], m, lowest(cvals[ckey]), highest(cvals[ckey]), n)
            }
            split(key, kn, " ")
            bname = kn[2]
            sub(/\/(manual|real)_time$/, "", bname)
            goal = (bname SUBSEP cl[c]) in bound
            if (!(cl[c] ~ /ratio$/ || cl[c] ~ /_to_/)) {
                m = median(cvals[ckey])
                # A time with a goal of its own shows its spread too.
                if (goal)
                    line = line sprintf("  %s=%.4g [%.4g, %.4g] n=%d", cl[c], m, lowest(cvals[ckey]), highest(cvals[ckey]), n)
                else
                    line = line sprintf("  %s=%.4g", cl[c], m)
            }
            if (goal) {
                b = bound[bname SUBSEP cl[c]]
                line = line sprintf(" goal<=%s %s", b, m <= b + 0 ? "met" : "MISSED")
            }
        }
        if (has) print key line
    }
    for (p = 1; p <= n_pairs; p++) {
        if (split(pair_list[p], pb, "|") != 2) continue
        for (r = 1; r <= n_rows; r++) {
            split(order[r], kp, " ")
            if (kp[2] == pb[1]) pk = order[r]
            if (kp[2] == pb[2]) bk = order[r]
        }
        if (pk == "" || bk == "") { pk = bk = ""; continue }
        printf "%s over %s: ratio=%.3f (path %.4g ns, baseline %.4g ns)\n", pk, pb[2], median(times[pk]) / median(times[bk]), median(times[pk]), median(times[bk])
        pk = bk = ""
    }
}
