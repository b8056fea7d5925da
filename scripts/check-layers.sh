#!/bin/sh
# check-layers.sh [SOURCE_DIR]: fails when a source file includes a header of
# a folder above its own, or of a sibling folder of the same layer (one
# solver folder including another).  Test folders are not checked.
#
# Layers, lowest first (a folder may include only folders of a lower rank):
#   utility/core < utility/services < platform/UT < PRM < FS < TBF < OP < GEO
#   < DS < ZEL < IMG < UI < AU < XPCOM < simulation/framework < fields < data
#   < rigid = cloth = wire = gas (no solver folder includes another)
#   < simulation/registry < host < host/<name> < programs/common = shader
#   < programs/<name> = plugins/<name>
# The includes allowed against this order are listed, file and header, in
# scripts/layer-exceptions.txt.  A folder that is not in the table fails too,
# until it is given its place here.
set -u
src=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$src" || exit 2
exceptions=scripts/layer-exceptions.txt
tops="utility platform simulation host programs plugins"

headers=$(mktemp) || exit 2
includes=$(mktemp) || { rm -f "$headers"; exit 2; }
trap 'rm -f "$headers" "$includes"' EXIT
find $tops -name test -prune -o -type f \( -name '*.h' -o -name '*.hpp' \) -print >"$headers"
find $tops -name test -prune -o -type f \( -name '*.cpp' -o -name '*.c' -o -name '*.h' -o -name '*.hpp' \) -print |
    xargs grep -H '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]' >"$includes"

awk -v exceptions="$exceptions" '
function unit(path,   n, a) {
    n = split(path, a, "/")
    if (a[1] == "host")
        return n > 2 ? "host/" a[2] : "host"
    return a[1] "/" a[2]
}
function rank(u,   a) {
    if (u in ranks)
        return ranks[u]
    split(u, a, "/")
    if (a[1] == "host")
        return 51
    if (a[1] == "programs" || a[1] == "plugins")
        return 61
    return -1
}
BEGIN {
    n = split("utility/core utility/services", l, " ")
    for (i = 1; i <= n; ++i) ranks[l[i]] = 10 + i
    n = split("UT PRM FS TBF OP GEO DS ZEL IMG UI AU XPCOM", l, " ")
    for (i = 1; i <= n; ++i) ranks["platform/" l[i]] = 20 + i
    ranks["simulation/framework"] = 40
    ranks["simulation/fields"] = 41
    ranks["simulation/data"] = 42
    ranks["simulation/rigid"] = ranks["simulation/cloth"] = 43
    ranks["simulation/wire"] = ranks["simulation/gas"] = 43
    ranks["simulation/registry"] = 44
    ranks["host"] = 50
    ranks["programs/common"] = ranks["programs/shader"] = 60
    while ((getline line < exceptions) > 0) {
        sub(/#.*/, "", line)
        if (split(line, f, " ") >= 2)
            allowed[f[1] " " f[2]] = 1
    }
    bad = 0
}
FNR == NR {
    n = split($0, a, "/")
    home[a[n]] = unit($0)
    next
}
{
    file = $0
    sub(/:.*/, "", file)
    inc = substr($0, length(file) + 2)
    sub(/^[^"<]*["<]/, "", inc)
    sub(/[">].*/, "", inc)
    n = split(inc, a, "/")
    name = a[n]
    if (!(name in home))
        next
    from = unit(file)
    to = home[name]
    if (from == to)
        next
    rf = rank(from)
    rt = rank(to)
    if (rf < 0 || rt < 0) {
        why = "a folder without a place in the layer table"
    } else if (rt > rf) {
        why = "a higher layer"
    } else if (rt == rf) {
        why = "a sibling folder of the same layer"
    } else {
        next
    }
    if ((file " " name) in allowed) {
        ++excepted
        next
    }
    printf "%s: includes %s (%s): %s\n", file, name, to, why
    ++bad
}
END {
    if (bad) {
        printf "check-layers: %d include(s) against the layers\n", bad
        exit 1
    }
    printf "check-layers: every include points down (%d listed exceptions)\n", excepted
}
' "$headers" "$includes"
