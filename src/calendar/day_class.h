#pragma once
// How the calendar shows a day: its text colour and whether "Ok" may give it back. The
// colour is decided in this order: a non-working weekday is blue, otherwise today is green,
// otherwise black; a holiday is red whatever it was. Neither a non-working weekday nor a
// holiday can be chosen with "Ok".

#include <QStringView>

#include "engine/date.h"

namespace voltrell::calendar {

enum class DayColour { Black, Blue, Green, Red };

struct DayClass {
  DayColour colour = DayColour::Black;
  bool choosable = true;
};

// `nonWorkingDays` as in the run state's inhibitdays ("SAT,SUN,").
DayClass classifyDay(engine::Date date, engine::Date today, QStringView nonWorkingDays,
                     bool holiday);

}  // namespace voltrell::calendar
