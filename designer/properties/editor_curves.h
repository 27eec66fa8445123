#pragma once
// Which chart curve the property form edits; the curve helpers live with the other row helpers.
#include "designer/properties/property_rows.h"
