# Sourced by the scripts that install Debian packages.
#
# install_packages [--with-recommends] PACKAGE... installs those of the
# packages that are missing, without their recommended packages unless asked.
# It refreshes apt's lists first when something is missing, unless this run
# has refreshed them already. update_package_lists refreshes them, as a script
# must after adding a package source. Both ask for sudo only when not run as
# root.

# Runs a command as root.
as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

update_package_lists() {
  as_root apt-get update -qq
  package_lists_updated=1
}

install_packages() {
  local package missing=() options=(--no-install-recommends)
  if [ "${1:-}" = --with-recommends ]; then
    options=()
    shift
  fi
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
  done
  [ ${#missing[@]} -gt 0 ] || return 0
  echo "Installing: ${missing[*]}"
  [ -n "${package_lists_updated:-}" ] || update_package_lists
  # Through env: sudo drops the caller's environment.
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${options[@]}" "${missing[@]}"
}
