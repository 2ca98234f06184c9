#pragma once

// Names the program for Qt: organisation "Korvanta", application "BootLoader" and the version.
// The settings live under these names (~/.config/Korvanta/BootLoader.conf on Linux), so every
// QSettings() of the program reaches the same store once this has run, written through
// SettingsFormat.
void setApplicationIdentity();
