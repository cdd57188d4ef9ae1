#pragma once
// git's configuration as git reads it from its environment, which the
// library does not look at: the files GIT_CONFIG_SYSTEM and
// GIT_CONFIG_GLOBAL name in place of the usual ones (GIT_CONFIG_NOSYSTEM
// leaves the system's out), and the settings of git's command line, which
// git hands its children in GIT_CONFIG_PARAMETERS (`git -c`) and which
// containers and CI give in GIT_CONFIG_COUNT, GIT_CONFIG_KEY_n and
// GIT_CONFIG_VALUE_n.

#include <expected>
#include <optional>
#include <string>
#include <vector>

struct git_repository;

namespace repo {

struct ConfigSetting {
  std::string name;                  // canonical, as git makes it: section and key in lower case
  std::optional<std::string> value;  // none: a bare key, which is true
  friend bool operator==(const ConfigSetting&, const ConfigSetting&) = default;
};

// The settings of git's command line, in the order git reads them
// (GIT_CONFIG_COUNT's, then GIT_CONFIG_PARAMETERS's); git's words when it
// could not read them ("bogus count in GIT_CONFIG_COUNT").
std::expected<std::vector<ConfigSetting>, std::string> command_line_settings();

// Gives the repository the configuration git would read for it, when the
// environment changes it: the system's file (or none), the user's (or the
// one named), the repository's own, then the command line's, each above the
// one before; the library's own reading otherwise. The failure is git's
// words or the library's message.
std::expected<void, std::string> read_configuration_as_git(git_repository* repo);

}  // namespace repo
