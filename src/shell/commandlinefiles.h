#pragma once
// The files named on the command line (`quedral FILE...`, which is also how a file manager hands
// over a double-clicked file), opened as File > Open opens them: a graph file (.ghf) in a new
// graph window, a data set collection (.rec) in the "DataLogger" window, a text or CSV file
// (.txt, .csv) read into a new list window. They open one after another, in the order given:
// a text file is read by the file job, and the next file waits until it is done.
#include <QStringList>

namespace quedral {

class MainWindow;

// Starts opening the files; the rest goes on from the event loop. A name of none of these kinds
// is not opened and said so, as every file that cannot be read is.
void openCommandLineFiles(MainWindow& main, const QStringList& files);

// How a file named on the command line is opened, by its extension (letter case ignored).
enum class CommandLineFileKind { Graph, Collection, Text, Unknown };
CommandLineFileKind commandLineFileKind(const QString& file);

} // namespace quedral
