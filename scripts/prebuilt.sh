# Sourced by the scripts that build third-party programs for the tests (DOSBox Staging for
# Linux and for Windows, the Windows libraries, DOSBox 0.74 for Windows). Such a build takes
# minutes to tens of minutes; an archive of its result, made once with the script's --pack,
# saves that time on every fresh machine. An archive is only a cache: it is used when its
# SHA-256 is the one the script names, and the script builds from source otherwise.
#
#   WISP_PREBUILT   where the archives are (default ../shared/third-party/prebuilt beside the
#                   clone)
#   WISP_PACK_DIR   where --pack writes an archive (default: the script's cache folder)
#
# The caller sets $root (the repository) before sourcing this file.

prebuilt_dir=${WISP_PREBUILT:-$root/../shared/third-party/prebuilt}

# prebuilt_unpack NAME SHA256 DEST FOLDER
# Unpacks the archive NAME of the prebuilt folder, which holds the single folder FOLDER, into
# DEST when its SHA-256 is SHA256, replacing DEST/FOLDER whole. Says why and returns 1 when
# there is no such archive, it differs, or no SHA-256 is named yet (SHA256 empty), so that the
# caller builds from source.
prebuilt_unpack() {
    local name=$1 want=$2 dest=$3 folder=$4
    local archive=$prebuilt_dir/$name got scratch
    if [ -z "$want" ]; then
        echo "No archive of $name has been made yet: building from source" >&2
        return 1
    fi
    if [ ! -f "$archive" ]; then
        echo "No prebuilt $name in $prebuilt_dir: building from source" >&2
        return 1
    fi
    got=$(sha256sum "$archive" | cut -d' ' -f1)
    if [ "$got" != "$want" ]; then
        echo "The prebuilt $name has SHA-256 $got, not the expected $want: building from source" >&2
        return 1
    fi
    # Unpacked beside its place first, so that an interrupted unpacking leaves no half folder
    # that a later run would take for a finished build.
    mkdir -p "$dest"
    scratch=$(mktemp -d "$dest/.unpack.XXXXXX")
    if ! tar -xJf "$archive" -C "$scratch" || [ ! -d "$scratch/$folder" ]; then
        rm -rf "$scratch"
        echo "The prebuilt $name could not be unpacked (or holds no $folder/): building from source" >&2
        return 1
    fi
    rm -rf "${dest:?}/$folder"
    mv "$scratch/$folder" "$dest/$folder"
    rm -rf "$scratch"
    echo "Unpacked the prebuilt $name (SHA-256 $got)" >&2
}

# prebuilt_pack PARENT FOLDER NAME
# Writes PARENT/FOLDER as the archive NAME into $WISP_PACK_DIR (default PARENT), the same bytes
# for the same files (sorted names, no times, owners or permissions of this machine beyond the
# mode), and prints the archive's path and SHA-256.
prebuilt_pack() {
    local parent=$1 folder=$2 name=$3
    local out_dir=${WISP_PACK_DIR:-$parent}
    local archive=$out_dir/$name
    mkdir -p "$out_dir"
    tar --sort=name --mtime=@0 --owner=0 --group=0 --numeric-owner --format=gnu \
        -C "$parent" -cf - "$folder" | xz -9e -T1 >"$archive.tmp"
    mv "$archive.tmp" "$archive"
    echo "Packed $archive" >&2
    echo "SHA-256 $(sha256sum "$archive" | cut -d' ' -f1)" >&2
}
