#pragma once

#include <cctype>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include <QDateTime>

namespace Test {

/// Runs a test under the time zone `TZ` names and puts the previous one back afterwards.
class ZonaHoraria
{
public:
    explicit ZonaHoraria(const char *zona)
    {
        if (const char *antes = std::getenv("TZ"))
            m_antes = antes;
        ::setenv("TZ", zona, 1);
        ::tzset();
    }
    ~ZonaHoraria()
    {
        if (m_antes)
            ::setenv("TZ", m_antes->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    ZonaHoraria(const ZonaHoraria &) = delete;
    ZonaHoraria &operator=(const ZonaHoraria &) = delete;

private:
    std::optional<std::string> m_antes;
};

/// UTC, and two zones that move their clocks at different hours and on different nights.
inline const char *const ZONAS[] = { "UTC", "America/New_York", "Europe/Madrid" };

/// The change nights of 2026 in both daylight-saving zones: spring (02:00 skipped) and autumn
/// (01:00–02:00 in New York, 02:00–03:00 in Madrid, shown twice).
inline const QDate NOCHES_CAMBIO[] = { QDate(2026, 3, 8), QDate(2026, 11, 1), QDate(2026, 3, 29), QDate(2026, 10, 25) };

/// A fixture whose tests run once per zone of ZONAS.
class EnZona : public ::testing::TestWithParam<const char *>
{
protected:
    void SetUp() override
    {
        m_zona.emplace(GetParam());
        // The zone really is in force: a summer noon is shifted from UTC everywhere but in UTC.
        const int desfase = QDateTime(QDate(2026, 7, 1), QTime(12, 0), Qt::LocalTime).offsetFromUtc();
        if (std::string(GetParam()) == "UTC")
            ASSERT_EQ(desfase, 0);
        else
            ASSERT_NE(desfase, 0);
    }
    void TearDown() override { m_zona.reset(); }

private:
    std::optional<ZonaHoraria> m_zona;
};

/// Test names from zone names ("America/New_York" gives "America_New_York").
inline std::string nombreDeZona(const ::testing::TestParamInfo<const char *> &info)
{
    std::string nombre = info.param;
    for (char &c : nombre) {
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    }
    return nombre;
}

} // namespace Test
