#pragma once

// The kit's theme switched for a test's scope and restored after it, so a dark run never leaks
// into the next test. Header only: the tests that use it link the kit already.

#include "kit/theme.h"

namespace tmsl::test {

class KitThemeScope {
public:
    explicit KitThemeScope(LumoraQt::Theme theme) : m_previous(LumoraQt::ThemeManager::instance()->theme())
    {
        LumoraQt::ThemeManager::instance()->setTheme(theme);
    }
    ~KitThemeScope() { LumoraQt::ThemeManager::instance()->setTheme(m_previous); }
    KitThemeScope(const KitThemeScope &) = delete;
    KitThemeScope &operator=(const KitThemeScope &) = delete;

private:
    LumoraQt::Theme m_previous;
};

// The kit's dark or light theme, left in force; KitThemeScope brings the previous one back.
inline void setKitTheme(bool dark)
{
    LumoraQt::ThemeManager::instance()->setTheme(dark ? LumoraQt::Theme::Dark : LumoraQt::Theme::Light);
}

} // namespace tmsl::test
