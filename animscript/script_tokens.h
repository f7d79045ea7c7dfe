// Token codes of the AnimScript lexer and the opcodes of the compiled code.
// Most keywords and operators share their code with the opcode emitted for
// them; punctuation is its own character code.
#pragma once
#include <cstdint>

namespace animscript {

enum Code : int32_t {
    TokLong = 0,  // INT, LONG; also opcode: a LONG variable
    TokFloat = 1, // FLOAT; also opcode: a FLOAT variable
    TokSwitchArray = 2,
    TokDofRotate = 3,
    TokDofTranslate = 4,
    TokInteger = 5,
    TokReal = 6,
    TokTime = 7,
    TokLess = 8,  // "<" up to "!=" (13): relational operators
    TokNotEqual = 13,
    TokPlus = 14,
    TokMinus = 15,
    TokTimes = 16,
    TokDivide = 17,
    TokModulo = 18,
    TokAnd = 19,
    TokOr = 20,
    TokXor = 21,
    TokShiftLeft = 22,
    TokShiftRight = 23,
    TokShiftRightUnsigned = 24,
    TokPlusAssign = 25,
    TokMinusAssign = 26,
    TokTimesAssign = 27,
    TokDivideAssign = 28,
    TokModuloAssign = 29,
    TokAndAssign = 30,
    TokOrAssign = 31,
    TokXorAssign = 32,
    TokShiftLeftAssign = 33,
    TokShiftRightAssign = 34,
    TokShiftRightUnsignedAssign = 35,
    TokAssign = 36,
    TokGetCode = 37,
    OpTruth = 38,          // ends an IF condition without relational operator
    OpNot = 39,
    OpJump = 40,
    OpComputedBuiltin = 41,
    OpLongElement = 42,
    OpFloatElement = 43,
    TokRotl = 44,          // also ","
    TokRotr = 45,
    TokIncrement = 46,
    TokDecrement = 47,
    OpNegate = 48,
    TokComplement = 49,
    TokDisableScript = 50,
    TokResetVertex = 51,
    TokGetX = 52,
    TokGetY = 53,
    TokGetZ = 54,
    TokSetX = 55,
    TokSetY = 56,
    TokSetZ = 57,
    OpEnd = 58,            // ends ANSINIT and ANSCODE
    TokAnsVar = 10000,
    TokAnsInit = 10001,
    TokAnsCode = 10002,
    TokName = 10003,       // also the emit code of a variable reference
    TokIf = 10004,
    TokElse = 10005,
    TokExit = 10006,
    PlaceExit = 10007,     // placeholders and labels, gone after resolution
    PlaceElseJump = 10008,
    PlaceIfJump = 10009,
    LabelElse = 10010,
    LabelIf = 10011,
    EmitComputedElement = 10012,  // written as 42 or 43 by the base's type
    TokNot = 10013,
};

}  // namespace animscript
