#pragma once

// The parser-context workload of the extraction benchmark: every page of
// one file taken apart by a parser context and searched once, in the
// calling process, through the public interface only.

// Imports the file's pages (at most maxPages; 0 or less for all) into a new
// document, parses each with psrParsePage and runs one psrFindText on it.
// 0 when the file opened and every parse answered, else 1.
int RunPsrPages(const char* path, int maxPages);
