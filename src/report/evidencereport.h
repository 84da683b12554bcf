#pragma once
// The evidence report: a PDF of a graph's level over time, its noise statistics (the whole
// span and between cursors A and B), the events above a threshold, the meter's information
// where known, the program's version and the SHA-256 of the bytes the data came from.
#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "stats/noisestats.h"

namespace quedral {

class ChartModel;
struct DataSet;

// What the meter recorded the data with, as far as it is known (empty texts are not shown).
struct ReportMeterInfo {
    int dataSet = 0;                 // its number in the collection (from 1); 0: none
    QString weighting;               // "dBA", "dBC"
    QString response;                // "FAST", "SLOW"
    QString range;                   // "30-130" (dB)
    std::optional<double> interval;  // seconds
    std::optional<double> start;     // days since 30 Dec 1899
    QString serialNumber;
};
// Data set `number` (from 1) of a collection: its mode, interval and start.
ReportMeterInfo reportMeterInfoOf(const DataSet& set, int number);

// The SHA-256 of a source, in lower-case hex, and its number of bytes.
struct SourceDigest {
    QString sha256;
    std::int64_t size = 0;
};

// Where the data came from: the name shown and either the bytes themselves or the file that
// holds them (read when the report is written), or the digest of that file's bytes as they were
// read for the data, with the changes made to the data since (one line each, e.g. "data set 1:
// start changed from 2026-06-01 07:00:00 to 2026-01-02 10:20:30", "1 annotation added").
struct ReportSource {
    QString name;
    QByteArray bytes;
    QString path;
    std::optional<SourceDigest> asRead;
    QStringList changes;
};

struct ReportEventCriteria {
    double threshold = 0;   // dB
    double minDuration = 0; // seconds
};

struct ReportInput {
    QString title;   // empty: "Noise measurement report"
    QString caption; // the graph: its file name or its window's caption
    QDateTime madeAt;
    // The samples (a graph's subset 0): times in days since 30 Dec 1899, levels in dB; nulls
    // and out-of-range levels count as missing.
    std::vector<double> times;
    std::vector<float> levels;
    std::optional<double> interval; // seconds per sample; else the usual step between times
    QImage chart; // the graph as shown; null: the report draws the level over time itself
    std::optional<std::pair<double, double>> cursors; // A and B (days), in either order
    std::optional<ReportEventCriteria> events;
    std::optional<ReportMeterInfo> meter;
    ReportSource source;
    QString version; // empty: this program's
    // Non-empty when the data come from a damaged data set, analysed as far as it was read:
    // why (the decode's problems). The first page then carries a warning box.
    QString damaged;
};

// Subset 0 of a chart as the report's samples.
void setReportSamples(ReportInput& input, const ChartModel& chart);
// The samples of a series (a graph window's, as its noise statistics count them).
void setReportSamples(ReportInput& input, const LevelSeries& series);

// The SHA-256 of the source and its number of bytes: the digest as read when there is one, else
// of the bytes given or else of the file read now. nullopt with the reason when the file cannot
// be read.
std::optional<SourceDigest> digestOf(const ReportSource& source, QString* error);

// Writes the report as a PDF (A4 pages) to path. Empty on success; otherwise the reason, and
// path is as it was (the PDF is written beside it and takes its name only when whole).
QString writeEvidenceReport(const ReportInput& input, const QString& path);

} // namespace quedral
