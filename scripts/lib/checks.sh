# One line of PASS or FAIL per check, every check run: sourced by the scripts that check what
# they built. `check NAME DETAIL COMMAND...` runs the command; on failure it prints the detail
# and sets `failed` to 1, which the script turns into its status at the end.
failed=0
check() {
  local name=$1 detail=$2
  shift 2
  if "$@"; then
    echo "PASS $name"
  else
    echo "FAIL $name${detail:+ ($detail)}"
    failed=1
  fi
}
