#pragma once
// Field values of the current record as a report prints them.

#include <QString>
#include <string_view>

#include "engine/table.h"

namespace voltrell::reports {

// A character field without its leading and trailing blanks.
QString shownText(const engine::Table& table, std::string_view field);
// A stored comment memo as the user reads it, without the line breaks and blanks at its end.
QString readableComments(const engine::Table& table, std::string_view field);

}  // namespace voltrell::reports
