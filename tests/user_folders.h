#pragma once
// The user's own folders (home, cache, runtime) pointed somewhere else for a scope, so that a
// save that goes to the user's documents or cache folder lands in a test's folder, never in
// the real ones. Every test binary runs inside one (tests/test_main.cpp).
#include <QByteArray>
#include <QFile>
#include <QString>
#include <array>
#include <optional>

namespace test_support {

class ScopedUserFolders {
public:
    // HOME = `home`, XDG_CONFIG_HOME and XDG_CACHE_HOME inside it; XDG_RUNTIME_DIR = `runtime`,
    // or unset when it is empty.
    explicit ScopedUserFolders(const QString& home, const QString& runtime = {})
    {
        for (size_t i = 0; i < kNames.size(); ++i)
            saved_[i] =
                qEnvironmentVariableIsSet(kNames[i]) ? std::optional(qgetenv(kNames[i])) : std::nullopt;
        qputenv("HOME", QFile::encodeName(home));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + QStringLiteral("/.config")));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(home + QStringLiteral("/.cache")));
        if (runtime.isEmpty())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    }

    ~ScopedUserFolders()
    {
        for (size_t i = 0; i < kNames.size(); ++i) {
            if (saved_[i])
                qputenv(kNames[i], *saved_[i]);
            else
                qunsetenv(kNames[i]);
        }
    }

    ScopedUserFolders(const ScopedUserFolders&) = delete;
    ScopedUserFolders& operator=(const ScopedUserFolders&) = delete;

private:
    static constexpr std::array<const char*, 4> kNames{"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME",
                                                       "XDG_RUNTIME_DIR"};
    std::array<std::optional<QByteArray>, 4> saved_;
};

}  // namespace test_support
