// The last single measurement and the stored series of the additive-constant check.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

// Distances and their deviations in mm, angles and their deviations in gon.
struct MeasurementResult {
    double distance = 0;
    double distanceSigma = 0;
    double hz = 0;
    double hzSigma = 0;
    double v = 0;  // zenith angle
    double vSigma = 0;
};

// The weather the tracker sends with each measurement.
struct Weather {
    double celsius = 0;
    double millibar = 0;
    double percent = 0;  // relative humidity
};

// Six lists, one per MeasurementResult value and in the same order; they grow and shrink
// together, by whole entries.
class MeasurementSeries {
  public:
    enum List { Distance, DistanceSigma, Hz, HzSigma, V, VSigma, ListCount };

    void Append(const MeasurementResult& r) {
        const double values[ListCount] = {r.distance, r.distanceSigma, r.hz, r.hzSigma,
                                          r.v,        r.vSigma};
        for (int i = 0; i < ListCount; ++i) {
            m_lists[i].push_back(values[i]);
        }
    }
    // Takes the last entry off every list (nothing when empty).
    void RemoveLast() {
        if (Count() == 0) {
            return;
        }
        for (auto& list : m_lists) {
            list.pop_back();
        }
    }
    // The number of stored measurements (the length of the distance list).
    std::size_t Count() const { return m_lists[Distance].size(); }
    const std::vector<double>& operator[](List list) const { return m_lists[list]; }
    MeasurementResult Entry(std::size_t i) const {
        return {m_lists[Distance][i], m_lists[DistanceSigma][i],
                m_lists[Hz][i],       m_lists[HzSigma][i],
                m_lists[V][i],        m_lists[VSigma][i]};
    }

  private:
    std::array<std::vector<double>, ListCount> m_lists;
};
