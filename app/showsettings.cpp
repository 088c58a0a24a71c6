/*
 * Keeps the settings file's text and parses each group of settings out of that copy. A later
 * reading replaces the text first, then only the groups it refreshes, and leaves the others as
 * they were.
 */
#include "app/showsettings.h"

#include "app/musicsettings.h"

#include <INIReader.h>

#include <utility>

// Members are initialised in the order the class declares them, so _path and _text must stay
// declared ahead of the settings parsed from them.
ShowSettings::ShowSettings(std::string path)
    : _path(std::move(path)),
      _text(settingsText(_path)),
      _window(windowSettingsIn(_text, _path)),
      _music(musicPlanIn(_text, _path)),
      _animation(animationSettingsIn(_text, _path)),
      _tempos(musicTemposIn(_text, _path))
{
}

void ShowSettings::readAgain()
{
    _text = settingsText(_path);
    ++_reading;
    _animation = animationSettingsIn(_text, _path);
    _tempos = musicTemposIn(_text, _path);
}

void ShowSettings::readTempos()
{
    _text = settingsText(_path);
    _tempos = musicTemposIn(_text, _path);
}

bool ShowSettings::namesTempo(const std::string& section) const
{
    return namesTempoIn(_text, section);
}

std::string ShowSettings::modelScaleIn(const std::string& text, const std::string& file)
{
    return INIReader(text.data(), text.size()).Get(ModelsSection, file, "1");
}
