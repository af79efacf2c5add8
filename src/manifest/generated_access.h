#pragma once
// The application's access table as constant data, generated at build time by tools/acl-gen from
// data/capability.json and data/permissions/*.json.

#include "manifest/access_data.h"

namespace vorlan::generated {

[[nodiscard]] const frond::acl::AccessTableData& access_table_data();

} // namespace vorlan::generated
