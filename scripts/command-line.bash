# Shared by the commands that take arguments (sourced): a command line they do
# not take is refused at once, before anything is installed or built, with
# status 2 (see docs/DEVELOPING.md). Each command sets `usage` first.

# refuse REASON: an argument it does not take, with the usage.
refuse() {
    echo "$(basename "$0"): $1" >&2
    echo "$usage" >&2
    exit 2
}

# take_arguments MOST ARGS...: answers --help with the usage; refuses any
# other option and more than MOST arguments. A minus sign before a digit makes
# a value, which the command checks, not an option.
take_arguments() {
    local most=$1
    shift
    if [[ ${1:-} == --help ]]; then
        echo "$usage"
        exit 0
    fi
    local argument
    for argument in "$@"; do
        [[ $argument != -* || $argument =~ ^-[0-9] ]] || refuse "unknown option $argument"
    done
    (($# <= most)) || refuse "extra argument ${*:most+1:1}"
}

# whole_number NAME VALUE LARGEST: refuses, in one line, a VALUE that is not
# plain decimal digits from 0 to LARGEST.
whole_number() {
    if [[ ! $2 =~ ^[0-9]{1,10}$ ]] || ((10#$2 > $3)); then
        echo "$(basename "$0"): $1 '$2': a whole number from 0 to $3" >&2
        exit 2
    fi
}
