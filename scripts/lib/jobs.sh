# How many compilers and tests run at once: JOBS, by default the number of processors. Sourced
# by the scripts that build; sets `jobs`, or ends the script with status 2 when JOBS is not a
# positive whole number.
jobs=${JOBS:-$(nproc)}
if ! [[ $jobs =~ ^[1-9][0-9]*$ ]]; then
  echo "$(basename "$0"): JOBS must be a positive whole number, not '$jobs'" >&2
  exit 2
fi
export JOBS=$jobs
