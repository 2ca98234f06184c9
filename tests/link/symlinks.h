#pragma once

#include <QString>

// Makes path a symbolic link to target in one step, replacing whatever link was there: how a
// device name moves to a re-plugged adapter.
bool repointSymlink(const QString &path, const QString &target);
