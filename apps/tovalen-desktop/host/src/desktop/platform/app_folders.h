// Where the desktop keeps its files for the current user.
#pragma once

#include <string>

namespace tovalen::desktop::platform {

// The application-data folder: $XDG_CONFIG_HOME (else $HOME/.config) joined with the
// application identifier; "." when neither gives an absolute folder. Not created here.
std::string application_data_folder();

// The folder under the user's data folder that holds the key protector's master key:
// $XDG_DATA_HOME (else $HOME/.local/share) / identifier / "key-protector". It is deliberately
// outside the application-data folder, so that a copy of that folder does not carry the key.
// When neither variable gives an absolute folder it falls back to "." as the settings do:
// "./" identifier "/key-protector", a private folder apart from the settings files that lie
// in "." itself. Not created here.
std::string key_protector_folder();

}  // namespace tovalen::desktop::platform
