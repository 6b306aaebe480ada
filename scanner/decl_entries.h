// The run's side of the declaration list: each declaration found becomes an entry, with the
// record of its source's display name kept once, and each source read is noted among the
// files the run read. Either stops the run when memory has run out.
#pragma once

#include "scanner/declaration.h"
#include "scanner/run_state.h"

// Notes the identity of the source just opened among the files the run read.
void KeepSourceIdentity(RunState& run);

// Keeps a declaration of the source being read as an entry of the list, to be ordered when
// the report is written.
void KeepDeclaration(RunState& run, const Declaration& decl);
