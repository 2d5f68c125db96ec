# The join "Morvik --history" makes, as a plain script: one row per path, one column per list
# in the order the files are given, bytes or empty. It checks nothing and orders nothing, so
# it is the floor the program is measured against.
BEGIN { FS = "\t" }
FNR == 1 { n++; sub(/\r$/, ""); title[n] = $0; next }
FNR == 2 { next }
{
    sub(/\r$/, "")
    p = $8
    if (!(p in name)) { order[++rows] = p; name[p] = $2 }
    bytes[p, n] = $3
}
END {
    printf "Folder\tPath"
    for (i = 1; i <= n; i++) printf "\t%s", title[i]
    printf "\r\n"
    for (r = 1; r <= rows; r++) {
        p = order[r]
        printf "%s\t%s", name[p], p
        for (i = 1; i <= n; i++) printf "\t%s", bytes[p, i]
        printf "\r\n"
    }
}
