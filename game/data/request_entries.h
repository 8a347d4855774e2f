// Active side-request entries of the save record (eight of 56 bytes: five term counters, the request
// id) and the request term lists of the terms table.
#pragma once

#include <cstdint>

class CRequestTermsFixData;

inline constexpr int32_t kRequestTermsPerRequest = 5;

// Term ids (up to five, table order) of a request 0..99; their number.
int32_t GetRequestTermList(int32_t requestId, int32_t* terms);
// Required amount of a term row (see GetRequestTermRequiredAmount).
int32_t GetTermTarget(const CRequestTermsFixData* row);

// Term ids -1, counters and spare bytes 0, request id -1.
void ClearActiveRequestEntry(uint8_t* entry);
// Term 0 id 0..199 and request id 0..99.
bool IsActiveRequestValid(const uint8_t* entry);
// Clears the entry, then takes the request's 1..5 terms with counters 0; false (entry cleared) for a
// request without terms, with more than five, or with a term id above 199.
bool FillActiveRequestEntry(uint8_t* entry, int32_t requestId);
// A valid entry whose five terms are all met.
bool AreRequestTermsMet(const uint8_t* entry);
// Consumes one met term (a term counter of the entry): item terms (kind 8) take their target from the
// item stock of `stock`. False when the term is not met or has no row.
bool ConsumeTerm(const uint8_t* term, uint8_t* stock);
bool ConsumeTerms(const uint8_t* entry, uint8_t* stock);
