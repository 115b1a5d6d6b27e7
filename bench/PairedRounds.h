#pragma once

#include <algorithm>
#include <vector>

// The product's work and its baseline timed round for round, the order
// swapped every round, so that neither always runs straight after the other
// (with the other's data warm in the caches, or its threads still settling).
// Each round keeps both times and the ratio baseline / product, so that a
// round compares two runs taken side by side; the medians are what the
// benchmarks report.
class CPairedRounds {
public:
    // product and baseline each do one round's work and answer its seconds.
    template <class Product, class Baseline>
    void Round(Product&& product, Baseline&& baseline) {
        double productTime = 0;
        double baselineTime = 0;
        if (m_bProductFirst) {
            productTime = product();
            baselineTime = baseline();
        } else {
            baselineTime = baseline();
            productTime = product();
        }
        m_bProductFirst = !m_bProductFirst;
        m_vecProduct.push_back(productTime);
        m_vecBaseline.push_back(baselineTime);
        m_vecRatios.push_back(productTime > 0 ? baselineTime / productTime : 0);
    }

    std::size_t Count() const { return m_vecRatios.size(); }
    const std::vector<double>& ProductTimes() const { return m_vecProduct; }
    const std::vector<double>& BaselineTimes() const { return m_vecBaseline; }
    // The median of the rounds' ratios, baseline time over product time.
    double Ratio() const { return Median(m_vecRatios); }

    static double Median(std::vector<double> values) {
        if (values.empty()) {
            return 0;
        }
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    }

private:
    bool m_bProductFirst = true;
    std::vector<double> m_vecProduct;
    std::vector<double> m_vecBaseline;
    std::vector<double> m_vecRatios;
};
