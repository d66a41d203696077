/*
 * Formats the single error text for a refused container growth.
 */
#include "squirrel/sqlimits.h"

std::string sqSizeTooBig(const char* what, int64_t count, const char* unit) {
    return std::string("size too big: ") + what + " of " + std::to_string(count) + " " + unit;
}
