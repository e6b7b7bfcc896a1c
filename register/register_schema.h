// The register's schema, as the numbered migrations that build it: migration n turns a file
// of version n - 1 into one of version n (version 0 is a new, empty file). A migration, once
// released, is never edited; a change of the schema is a new migration.
#pragma once

#include <QStringList>
#include <vector>

namespace records {

// Migrations()[n - 1] holds the statements of migration n.
const std::vector<QStringList>& Migrations();

// The migration that adds the checks' judgement figures; the register fills them in for the
// checks it already holds right after its statements.
inline constexpr int kJudgementFiguresMigration = 6;

}  // namespace records
