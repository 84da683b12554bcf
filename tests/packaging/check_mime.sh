#!/bin/sh
# check_mime.sh MIME.xml DESKTOP-ENTRY QUEDRAL-CLI
# The package's shared-mime-info description, built into a MIME database of its own in a
# temporary folder (update-mime-database), names our types for sample files made by
# quedral-cli: by their extension in either case, and by their content once the name has lost
# it; other files keep their own types. The desktop entry opens those types with the files
# (Exec with %F, MimeType listing every type of the description).
# Exits 77 (the test is skipped) when update-mime-database, xdg-mime or gio is not installed.
xml=$1
desktop=$2
cli=$3
for tool in update-mime-database xdg-mime gio; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "$tool is not installed (scripts/deps.sh installs it): skipped"
        exit 77
    fi
done
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
failed=0
fail() {
    echo "FAIL: $*"
    failed=1
}

mkdir -p "$tmp/share/mime/packages" "$tmp/home" "$tmp/files"
cp "$xml" "$tmp/share/mime/packages/" || exit 1
update-mime-database "$tmp/share/mime" >/dev/null 2>&1 || { echo "update-mime-database failed"; exit 1; }

# Samples: a collection downloaded from the simulated meter and a graph file exported from it.
cd "$tmp/files" || exit 1
QT_QPA_PLATFORM=offscreen "$cli" --simulate --data-dir "$tmp/data" download -o site.rec >/dev/null 2>&1 &&
    QT_QPA_PLATFORM=offscreen "$cli" --data-dir "$tmp/data" export site.rec -o survey.ghf >/dev/null 2>&1 ||
    { echo "quedral-cli did not make the sample files"; exit 1; }
cp site.rec SITE.REC
cp site.rec site-without-extension
cp survey.ghf SURVEY.GHF
cp survey.ghf survey-without-extension
head -c 600 /dev/zero >zeros
echo "a note" >notes.txt

# xdg-mime asks gio on this desktop; gio reads the databases under XDG_DATA_HOME and XDG_DATA_DIRS.
type_of() {
    XDG_DATA_HOME="$tmp/home" XDG_DATA_DIRS="$tmp/share:/usr/share" XDG_CURRENT_DESKTOP=GNOME \
        xdg-mime query filetype "$1" 2>/dev/null
}
graph=application/x-quedral-graph
collection=application/x-quedral-collection
for pair in "site.rec $collection" "SITE.REC $collection" "site-without-extension $collection" \
            "survey.ghf $graph" "SURVEY.GHF $graph" "survey-without-extension $graph" \
            "zeros application/octet-stream" "notes.txt text/plain"; do
    set -- $pair
    got=$(type_of "$1")
    if [ "$got" = "$2" ]; then
        echo "ok: $1 is $got"
    else
        fail "$1 is '$got', not $2"
    fi
done

# The desktop entry: the files as arguments, and every type of the description.
grep -qx 'Exec=quedral %F' "$desktop" || fail "the desktop entry's Exec is not 'quedral %F'"
mimetypes=$(sed -n 's/^MimeType=//p' "$desktop")
for t in $(sed -n 's/.*<mime-type type="\([^"]*\)".*/\1/p' "$xml"); do
    case ";$mimetypes" in
    *";$t;"*) echo "ok: the desktop entry opens $t" ;;
    *) fail "the desktop entry's MimeType lacks $t" ;;
    esac
done
exit $failed
