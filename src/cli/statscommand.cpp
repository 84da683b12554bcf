#include "cli/statscommand.h"

#include "cli/arguments.h"
#include "cli/filecommands.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>

#include <cmath>

#include "base/datetime.h"

namespace quedral::cli {

namespace {

QString number(double v, int decimals)
{
    QString t = QString::number(v, 'f', decimals);
    if (t == QLatin1String("-0.0") || t == QLatin1String("-0.00"))
        t.remove(0, 1);
    return t;
}
QString number(const std::optional<double>& v, int decimals) { return v ? number(*v, decimals) : QStringLiteral("null"); }

// The local date and time as ISO 8601 (milliseconds where the time has them, the UTC offset
// where the local clock shows it twice or never), quoted; null for a value no date can have.
QString isoTime(double days)
{
    if (!std::isfinite(days))
        return QStringLiteral("null");
    const bool millis = std::llround((days - std::floor(days)) * 86400000.0) % 1000 != 0;
    const QString text = localTimeText(days, millis ? QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")
                                                    : QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    return text.isEmpty() ? QStringLiteral("null") : QLatin1Char('"') + text + QLatin1Char('"');
}

// A text as a JSON string.
QString jsonString(const QString& text)
{
    QString e = QStringLiteral("\"");
    for (const QChar c : text) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            e += QLatin1Char('\\');
        if (c.unicode() < 0x20)
            e += QString::asprintf("\\u%04x", c.unicode());
        else
            e += c;
    }
    return e + QLatin1Char('"');
}

// Appends "key":value.
void field(QString& out, const char* key, const QString& value)
{
    if (!out.endsWith(QLatin1Char('{')))
        out += QLatin1Char(',');
    out += QLatin1Char('"');
    out += QLatin1String(key);
    out += QLatin1String("\":");
    out += value;
}

// Appends an array of one object per item, writeFields putting in its fields.
template <typename Item, typename WriteFields>
void appendObjects(QString& out, const std::vector<Item>& items, WriteFields writeFields)
{
    out += QLatin1Char('[');
    for (std::size_t i = 0; i < items.size(); ++i) {
        out += i == 0 ? QLatin1String("{") : QLatin1String(",{");
        writeFields(items[i]);
        out += QLatin1Char('}');
    }
    out += QLatin1Char(']');
}

void appendEvents(QString& out, const std::vector<NoiseEvent>& events)
{
    appendObjects(out, events, [&out](const NoiseEvent& e) {
        field(out, "start", isoTime(e.start));
        field(out, "duration", secondsText(e.duration));
        field(out, "lmax", number(e.lmax, 1));
        field(out, "leq", number(e.leq, 2));
        field(out, "le", number(e.le, 2));
    });
}

void appendBlocks(QString& out, const std::vector<NoiseBlock>& blocks)
{
    appendObjects(out, blocks, [&out](const NoiseBlock& b) {
        field(out, "start", isoTime(b.start));
        field(out, "leq", number(b.leq, 2));
        field(out, "lmax", number(b.lmax, 1));
        field(out, "lmin", number(b.lmin, 1));
        field(out, "l10", number(b.l10, 1));
        field(out, "l90", number(b.l90, 1));
    });
}

// A date and time as --from and --to take it (parseLocalTime); the reason said when it is not one.
bool isoOption(Context& ctx, const Arguments& a, const char* name, std::optional<double>& value)
{
    if (!a.has(name))
        return true;
    QString why;
    value = parseLocalTime(a.value(name), &why);
    if (!value)
        ctx.err << name << " needs a date and time as YYYY-MM-DDThh:mm:ss: " << why << "\n";
    return value.has_value();
}

struct StatsOptions {
    std::optional<int> set;
    std::optional<double> from, to, threshold, minDuration;
    std::optional<BlockLength> blocks;
};

// The options' values; false (with the message said) when one is not what it must be.
bool readStatsOptions(Context& ctx, const Arguments& a, StatsOptions& o)
{
    if (!dataSetOption(ctx, a, o.set))
        return false;
    if (!isoOption(ctx, a, "--from", o.from) || !isoOption(ctx, a, "--to", o.to))
        return false;
    if (o.from && o.to && *o.from >= *o.to) {
        ctx.err << "--from must come before --to (the span is [from, to))\n";
        return false;
    }
    bool ok = true;
    if (a.has("--blocks")) {
        o.blocks = blockLengthNamed(a.value("--blocks").toLatin1().constData());
        if (!o.blocks) {
            ctx.err << "--blocks takes 1min, 5min, 15min, 1h or 1d\n";
            return false;
        }
    }
    o.threshold = a.decimal("--threshold", ok);
    if (!ok) {
        ctx.err << "--threshold needs a level in dB\n";
        return false;
    }
    o.minDuration = a.decimal("--min-duration", ok);
    if (!ok || (o.minDuration && *o.minDuration < 0)) {
        ctx.err << "--min-duration needs a number of seconds, 0 or more\n";
        return false;
    }
    if (o.minDuration && !o.threshold) {
        ctx.err << "--min-duration goes with --threshold\n";
        return false;
    }
    return true;
}

} // namespace

QString statsJson(const NoiseReport& r, const QString& damaged)
{
    const NoiseStatistics& s = r.statistics;
    const QString null = QStringLiteral("null");
    QString out = QStringLiteral("{");
    out.reserve(512 + (r.events ? static_cast<qsizetype>(r.events->size()) * 100 : 0)
                + (r.blocks ? static_cast<qsizetype>(r.blocks->size()) * 100 : 0));
    field(out, "leq", number(s.leq, 2));
    field(out, "le", number(s.le, 2));
    field(out, "lmax", s.lmax ? number(s.lmax->level, 1) : null);
    field(out, "lmax_time", s.lmax ? isoTime(s.lmax->time) : null);
    field(out, "lmin", s.lmin ? number(s.lmin->level, 1) : null);
    field(out, "lmin_time", s.lmin ? isoTime(s.lmin->time) : null);
    field(out, "mean", number(s.mean, 2));
    field(out, "l5", number(s.l5, 1));
    field(out, "l10", number(s.l10, 1));
    field(out, "l50", number(s.l50, 1));
    field(out, "l90", number(s.l90, 1));
    field(out, "l95", number(s.l95, 1));
    field(out, "samples", QString::number(s.samples));
    field(out, "missing", QString::number(s.missing));
    if (r.timeAbove)
        field(out, "time_above", secondsText(*r.timeAbove));
    if (r.events) {
        field(out, "events", {});
        appendEvents(out, *r.events);
    }
    if (r.blocks) {
        field(out, "blocks", {});
        appendBlocks(out, *r.blocks);
    }
    if (r.lden)
        field(out, "lden", number(r.lden->lden, 2));
    if (!damaged.isEmpty())
        field(out, "damaged", jsonString(damaged));
    return out + QLatin1Char('}');
}

int cmdStats(Context& ctx, const Arguments& a)
{
    StatsOptions o;
    if (!readStatsOptions(ctx, a, o))
        return 2;
    const QString file = a.positional(0);
    LeqSeries data;
    if (!loadSeriesForCommand(ctx, a, o.set, data))
        return 1;
    const LevelSeries series{data.times, data.levels, data.interval().value_or(typicalInterval(data.times))};
    NoiseReportOptions options;
    options.threshold = o.threshold;
    options.minDuration = o.minDuration.value_or(0.0);
    options.blocks = o.blocks;
    const NoiseReport report = computeNoiseReport(series, spanOfTimes(data.times, o.from, o.to), options);
    ctx.out << statsJson(report, data.damaged) << "\n";
    return 0;
}

} // namespace quedral::cli
