#pragma once
// What platform/WholeFile's twins and its common part give each other: the common part names
// and numbers the files, the twins write and place them by the system's calls.
#include "platform/WholeFile.h"

#include <functional>
#include <string_view>

namespace platform {

// Tries before giving up on finding a free temporary name (each try draws 48 random bits).
inline constexpr int kTemporaryNameTries = 16;

// A hidden name that no save of ours and no user's file is likely to hold: ".morvik-", base-36
// digits, ".tmp".
QByteArray TemporaryName();
// Exactly what TemporaryName() makes.
bool IsTemporaryName(std::string_view name);

enum class Placing { Placed, Taken, Refused };

// Gives the written temporary the name `name` in its folder: over whatever holds the name
// (`replace`), or only while nothing does.
using PlaceAs = std::function<Placing(const QByteArray& name, bool replace)>;

// Writes `bytes` to a new temporary in the folder of `path`, then `place` gives it its name
// through the PlaceAs it is handed (false: it could not, and the temporary goes). Stale
// temporaries of ours in that folder go first.
WholeFileResult WriteThenPlace(const QByteArray& path, const QByteArray& bytes, FileAccess access,
                               const std::function<bool(const PlaceAs& placeAs)>& place);

}  // namespace platform
