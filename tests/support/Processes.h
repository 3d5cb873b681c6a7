#pragma once

#include <QByteArray>
#include <QStringList>

// Processes on the machine whose command line holds `marker`.
int processesWith(const QByteArray &marker);

// The process ids of the direct children of process `pid`, from every one of
// its threads.
QStringList childProcesses(qint64 pid);
