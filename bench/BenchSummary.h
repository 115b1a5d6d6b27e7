#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

// The closing summary every benchmark binary prints after its rows: one line
// per figure with what was measured, the baseline measured in the same run,
// their ratio as a plain decimal, the aim and whether it was met. Benchmarks
// record their figures as they run (a figure recorded again replaces the
// earlier one, so the last run of a benchmark counts) and main prints them.
//
// When ORLUNE_BENCH_SUMMARY names a file, every line with an aim is also
// appended to it as tab-separated fields (binary, figure, ratio or value,
// aim, verdict, what the number is: a ratio to which baseline, or a value
// with the baseline shown beside it), from which scripts/run builds its
// closing table.
class CBenchSummary {
public:
    // eNone for a figure reported beside its baseline that has no aim of
    // its own; its line says so instead of met or NOT met.
    enum class Aim { eAtMost, eAtLeast, eNone };

    struct Figure {
        // What was measured, with its value and unit ("unchanged frame:
        // 0.92 ms").
        std::string strWhat;
        // The same-run baseline, with its value ("one memcmp of the frame:
        // 0.64 ms").
        std::string strBaseline;
        double dRatio = 0;
        Aim eAim = Aim::eAtMost;
        double dAim = 0;
        // Set where the aim bounds the measured value itself rather than
        // the ratio (a time limit, a count); it names the value's unit.
        std::string strAimUnit;
        double dValue = 0;
        // The machine's load average over the last minute when the figure
        // was taken, so that a miss on a busy machine reads as such.
        double dLoad = -1;
    };

    static CBenchSummary& Get() {
        static CBenchSummary summary;
        return summary;
    }

    // Printed above the lines: what the binary measures and on what.
    void SetTitle(std::string strTitle) { m_strTitle = std::move(strTitle); }

    // The figure under key, replacing one recorded before under it.
    void Record(const std::string& strKey, Figure figure) {
        if (figure.dLoad < 0) {
            figure.dLoad = LoadAverage();
        }
        if (m_figures.emplace(strKey, figure).second) {
            m_vecOrder.push_back(strKey);
        } else {
            m_figures[strKey] = std::move(figure);
        }
    }

    // The usual figure: a ratio to the baseline with an aim on the ratio.
    // dLoad is the machine's load when the figure was taken; left out, it
    // is read now, so a figure recorded later than it was taken passes it.
    void RecordRatio(const std::string& strKey, std::string strWhat, std::string strBaseline, double dRatio, Aim eAim,
                     double dAim, double dLoad = -1) {
        Figure figure;
        figure.dLoad = dLoad;
        figure.strWhat = std::move(strWhat);
        figure.strBaseline = std::move(strBaseline);
        figure.dRatio = dRatio;
        figure.eAim = eAim;
        figure.dAim = dAim;
        Record(strKey, std::move(figure));
    }

    // A figure whose aim bounds the measured value (in unit) itself.
    void RecordValue(const std::string& strKey, std::string strWhat, std::string strBaseline, double dRatio,
                     double dValue, const char* unit, Aim eAim, double dAim, double dLoad = -1) {
        Figure figure;
        figure.dLoad = dLoad;
        figure.strWhat = std::move(strWhat);
        figure.strBaseline = std::move(strBaseline);
        figure.dRatio = dRatio;
        figure.dValue = dValue;
        figure.strAimUnit = unit;
        figure.eAim = eAim;
        figure.dAim = dAim;
        Record(strKey, std::move(figure));
    }

    // A figure from two benchmarks of the binary, by their names as the
    // rows show them: the real time per iteration of measured over that of
    // baseline, resolved as the summary prints (both ran in this run).
    void RecordTimes(const std::string& strKey, std::string strWhat, std::string strMeasured, std::string strBaseline,
                     std::string strBaselineRow, Aim eAim, double dAim) {
        Figure figure;
        figure.strWhat = std::move(strWhat);
        figure.strBaseline = std::move(strBaseline);
        figure.dRatio = std::nan("");
        figure.eAim = eAim;
        figure.dAim = dAim;
        Record(strKey, std::move(figure));
        m_times[strKey] = {std::move(strMeasured), std::move(strBaselineRow)};
    }

    // A figure from the counters of one row (the first whose name is row or
    // starts with row and a slash): the value and baseline counters, shown
    // in unit, and the ratio counter (or value over baseline when there is
    // none). With bOnValue the aim bounds the value instead of the ratio.
    struct CounterFigure {
        std::string strWhat;
        std::string strRow;
        std::string strValue;
        std::string strBaselineWhat;
        std::string strBaseline;
        std::string strRatio;
        std::string strUnit;
        Aim eAim = Aim::eNone;
        double dAim = 0;
        bool bOnValue = false;
    };
    void RecordCounters(const std::string& strKey, CounterFigure figure) {
        RecordMissing(strKey, figure.strWhat, figure.eAim, figure.dAim, "not run");
        m_counterFigures[strKey] = std::move(figure);
    }

    // Says a figure could not be measured in this run (no X server, the
    // benchmark was filtered out): the line shows it as NOT met.
    void RecordMissing(const std::string& strKey, const std::string& strWhat, Aim eAim, double dAim,
                       const std::string& strReason) {
        Figure figure;
        figure.strWhat = strWhat + ": not measured (" + strReason + ")";
        figure.dRatio = std::nan("");
        figure.eAim = eAim;
        figure.dAim = dAim;
        Record(strKey, std::move(figure));
    }

    // A plain decimal: never an SI suffix, more places for small ratios.
    static std::string Decimal(double dValue) {
        char text[64];
        const double magnitude = std::fabs(dValue);
        const char* format = magnitude != 0 && magnitude < 0.1 ? "%.4f" : magnitude < 10 ? "%.2f" : "%.1f";
        std::snprintf(text, sizeof text, format, dValue);
        return text;
    }

    // Prints text in lines of at most kWidth columns, broken at spaces, the
    // lines after the first indented further.
    static void PrintWrapped(const std::string& text) {
        constexpr std::size_t kWidth = 110;
        const std::string indent = "      ";
        std::string line;
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find(' ', start + 1);
            if (end == std::string::npos) {
                end = text.size();
            }
            const std::string word = text.substr(start, end - start);
            if (!line.empty() && line.size() + word.size() > kWidth) {
                std::printf("%s\n", line.c_str());
                line = indent + word.substr(word.find_first_not_of(' '));
            } else {
                line += word;
            }
            start = end;
        }
        std::printf("%s\n", line.c_str());
    }

    // The machine's load average over the last minute, or -1 where the
    // system does not say.
    static double LoadAverage() {
        std::ifstream file("/proc/loadavg");
        double dLoad = -1;
        return file >> dLoad ? dLoad : -1;
    }

    // A value with its unit: "12.34 ms".
    static std::string Value(double dValue, const char* unit) { return Decimal(dValue) + " " + unit; }

    static const char* Verdict(const Figure& figure) {
        if (figure.eAim == Aim::eNone) {
            return "no aim";
        }
        return Met(figure) ? "met" : "NOT met";
    }

    static bool Met(const Figure& figure) {
        const double checked = figure.strAimUnit.empty() ? figure.dRatio : figure.dValue;
        if (std::isnan(checked)) {
            return false;
        }
        return figure.eAim == Aim::eAtMost ? checked <= figure.dAim : checked >= figure.dAim;
    }

    // Prints the summary; binary names the program in the summary file.
    void Print(const char* binary) {
        ResolveTimes();
        std::printf("\n");
        PrintWrapped(std::string("summary of ") + binary + (m_strTitle.empty() ? "" : ", ") + m_strTitle + ":");
        if (m_vecOrder.empty()) {
            std::printf("  nothing measured\n");
        }
        std::FILE* file = nullptr;
        if (const char* path = std::getenv("ORLUNE_BENCH_SUMMARY"); path != nullptr && *path != '\0') {
            file = std::fopen(path, "a");
        }
        for (const auto& key : m_vecOrder) {
            const Figure& figure = m_figures.at(key);
            char bound[32];
            std::snprintf(bound, sizeof bound, "%g", figure.dAim);
            const std::string aim = std::string(figure.eAim == Aim::eAtMost ? "at most " : "at least ") + bound +
                                    (figure.strAimUnit.empty() ? "" : " " + figure.strAimUnit);
            const char* verdict = Verdict(figure);
            std::string line = "  " + figure.strWhat;
            if (!figure.strBaseline.empty()) {
                line += " (" + figure.strBaseline + ")";
            }
            if (std::isfinite(figure.dRatio)) {
                line += ", ratio " + Decimal(figure.dRatio);
            }
            if (figure.dLoad >= 0) {
                line += ", load " + Decimal(figure.dLoad);
            }
            line += figure.eAim == Aim::eNone ? std::string("; no aim") : "; aim " + aim + ": " + verdict;
            PrintWrapped(line);
            // The closing table lists the aims.
            if (file != nullptr && figure.eAim != Aim::eNone) {
                const std::string shown = figure.strAimUnit.empty()
                                              ? (std::isfinite(figure.dRatio) ? Decimal(figure.dRatio) : "-")
                                              : Decimal(figure.dValue) + " " + figure.strAimUnit;
                std::string meaning = figure.strAimUnit.empty() ? "ratio to " : "value; beside it ";
                meaning += figure.strBaseline.empty() ? std::string("no baseline") : figure.strBaseline;
                const std::string load = figure.dLoad >= 0 ? Decimal(figure.dLoad) : "-";
                std::fprintf(file, "%s\t%s\t%s\t%s\t%s\t%s\t%s\n", binary, key.c_str(), shown.c_str(), aim.c_str(),
                             verdict, load.c_str(), meaning.c_str());
            }
        }
        if (file != nullptr) {
            std::fclose(file);
        }
        std::fflush(stdout);
    }

    // The console rows with every run's real time per iteration kept for
    // RecordTimes. A row's counters follow it on lines of their own, a few to
    // a line, so that no line runs far past a terminal's width; colours only
    // on a terminal.
    class CReporter : public benchmark::ConsoleReporter {
    public:
        CReporter() : benchmark::ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_Color : OO_None) {}

        // The names' column is kept narrow enough for rows to fit 110
        // columns; a longer name pushes only its own row to the right.
        bool ReportContext(const Context& context) override {
            const bool result = benchmark::ConsoleReporter::ReportContext(context);
            name_field_width_ = std::min<std::size_t>(name_field_width_, 48);
            return result;
        }

        void ReportRuns(const std::vector<Run>& runs) override {
            for (const Run& run : runs) {
                if (run.run_type == Run::RT_Iteration && !run.error_occurred && run.iterations > 0) {
                    Get().m_rowSeconds[run.benchmark_name()] =
                        run.real_accumulated_time / static_cast<double>(run.iterations);
                    // The load as the row's run ends, for the figures made
                    // from it when the summary prints.
                    Get().m_rowLoad[run.benchmark_name()] = LoadAverage();
                    auto& counters = Get().m_rowCounters[run.benchmark_name()];
                    for (const auto& [name, counter] : run.counters) {
                        counters[name] = counter.value;
                    }
                }
            }
            benchmark::ConsoleReporter::ReportRuns(runs);
        }

    protected:
        // A counter's value, large ones with a k, M or G.
        static std::string Short(double dValue) {
            const double magnitude = std::fabs(dValue);
            for (const auto& [scale, suffix] : {std::pair{1e9, "G"}, std::pair{1e6, "M"}, std::pair{1e3, "k"}}) {
                if (magnitude >= 10 * scale) {
                    return Decimal(dValue / scale) + suffix;
                }
            }
            return Decimal(dValue);
        }

        void PrintRunData(const Run& run) override {
            Run row = run;
            row.counters.clear();
            // The label goes with the counters, under the row.
            row.report_label.clear();
            benchmark::ConsoleReporter::PrintRunData(row);
            std::string line = run.report_label;
            for (const auto& [name, counter] : run.counters) {
                const std::string item =
                    name + "=" + Short(counter.value) + (counter.flags & benchmark::Counter::kIsRate ? "/s" : "");
                if (!line.empty() && line.size() + item.size() > 96) {
                    GetOutputStream() << "    " << line << "\n";
                    line.clear();
                }
                line += (line.empty() ? "" : "  ") + item;
            }
            // Every row says how busy the machine was when it ended.
            const std::string load = "load=" + Decimal(LoadAverage());
            if (!line.empty() && line.size() + load.size() > 96) {
                GetOutputStream() << "    " << line << "\n";
                line.clear();
            }
            line += (line.empty() ? "" : "  ") + load;
            GetOutputStream() << "    " << line << "\n";
        }
    };

    // RunSpecifiedBenchmarks for a main of its own, keeping what the
    // summary reads from the rows.
    static void RunSpecified() {
        CReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
    }

    // The whole of a benchmark binary's main: its benchmarks, then the
    // summary.
    static int RunAndPrint(int argc, char** argv, const char* binary, std::string strTitle) {
        benchmark::Initialize(&argc, argv);
        RunSpecified();
        benchmark::Shutdown();
        Get().SetTitle(std::move(strTitle));
        Get().Print(binary);
        return 0;
    }

private:
    static std::string Seconds(double dSeconds) {
        return dSeconds < 1e-3 ? Value(dSeconds * 1e6, "us") : Value(dSeconds * 1e3, "ms");
    }

    // The first row named name, or whose name starts with name and a slash
    // (the options the library appends).
    template <typename Rows>
    static typename Rows::const_iterator FindRow(const Rows& rows, const std::string& name) {
        return std::find_if(rows.begin(), rows.end(), [&](const auto& entry) {
            return entry.first == name || entry.first.rfind(name + "/", 0) == 0;
        });
    }

    double RowLoad(const std::string& row) const {
        const auto found = m_rowLoad.find(row);
        return found == m_rowLoad.end() ? LoadAverage() : found->second;
    }

    void ResolveTimes() {
        for (const auto& [key, rows] : m_times) {
            Figure& figure = m_figures[key];
            const auto measured = FindRow(m_rowSeconds, rows.first);
            const auto baseline = FindRow(m_rowSeconds, rows.second);
            if (measured == m_rowSeconds.end() || baseline == m_rowSeconds.end() || baseline->second <= 0) {
                figure.strWhat += ": not measured in this run";
                continue;
            }
            figure.strWhat += ": " + Seconds(measured->second);
            figure.strBaseline += ": " + Seconds(baseline->second);
            figure.dRatio = measured->second / baseline->second;
            figure.dLoad = RowLoad(measured->first);
        }
        m_times.clear();
        for (const auto& [key, wanted] : m_counterFigures) {
            const auto row = FindRow(m_rowCounters, wanted.strRow);
            if (row == m_rowCounters.end()) {
                continue;
            }
            const auto counter = [&](const std::string& name) {
                const auto found = row->second.find(name);
                return name.empty() || found == row->second.end() ? std::nan("") : found->second;
            };
            Figure figure;
            figure.dValue = counter(wanted.strValue);
            const double baseline = counter(wanted.strBaseline);
            figure.strWhat =
                wanted.strWhat + (std::isnan(figure.dValue) ? "" : ": " + Value(figure.dValue, wanted.strUnit.c_str()));
            if (!wanted.strBaselineWhat.empty()) {
                figure.strBaseline = wanted.strBaselineWhat +
                                     (std::isnan(baseline) ? "" : ": " + Value(baseline, wanted.strUnit.c_str()));
            }
            // A baseline of zero (an empty program's idle CPU) has no ratio:
            // the value is shown beside it instead.
            figure.dRatio = wanted.strRatio.empty() ? (baseline != 0 ? figure.dValue / baseline : std::nan(""))
                                                    : counter(wanted.strRatio);
            figure.dLoad = RowLoad(row->first);
            figure.eAim = wanted.eAim;
            figure.dAim = wanted.dAim;
            if (wanted.bOnValue) {
                figure.strAimUnit = wanted.strUnit;
            }
            m_figures[key] = std::move(figure);
        }
        m_counterFigures.clear();
    }

    std::string m_strTitle;
    // RecordTimes' figures: the measured and the baseline row of each.
    std::map<std::string, std::pair<std::string, std::string>> m_times;
    std::map<std::string, double> m_rowSeconds;
    std::map<std::string, double> m_rowLoad;
    std::map<std::string, CounterFigure> m_counterFigures;
    std::map<std::string, std::map<std::string, double>> m_rowCounters;
    std::vector<std::string> m_vecOrder;
    std::map<std::string, Figure> m_figures;
};
