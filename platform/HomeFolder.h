#pragma once
// The user's home folder, which the documents and cache folders lie under. Qt takes it from
// HOME alone and uses "/" when that is unset, so a run started without it (cron on some
// systems, a service manager) would make its folders at the root.
namespace platform {

// Called at the top of main(), before the application object exists: when HOME is unset or
// empty, sets it to the home folder of the user's passwd entry. False when there is no such
// entry (or it names no folder): then no folder of the user's is known.
bool EnsureHomeFolder();

}  // namespace platform
