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

// Keeps Count declarations that a reader found, in order, their lines counted on from Base:
// what keeping them one by one (counts first, then KeepDeclaration) does, in one go where
// nothing can stop it there.
void KeepDeclarations(RunState& run, const Declaration* records, uint32_t count, uint64_t base,
                      uint64_t totalBefore);
