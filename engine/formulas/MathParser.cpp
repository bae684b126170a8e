/*
 * Compiles formula text into a postfix token sequence once, then evaluates that sequence on
 * demand. setExpression runs three passes in order, each only while no error code is set.
 * StrToInfixStack splits the lowercased text into tokens, ValidateInfixStack rewrites and checks
 * them in place, and InfixToPreFix reorders them with an operator stack into fPrefixStack. Parse
 * walks fPrefixStack with a value stack and hands popped arguments to ApplyOperation; it looks
 * arities up in OperationsInfo and caches them in m_arity until m_tableVersion changes. TStack
 * holds the tokens, and TVariables holds the named values that Parse reads on every call.
 */
#include "engine/formulas/MathParser.h"

#include <QByteArray>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace quendal::formulas {

namespace {

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Only lower-case ASCII letters count, so callers lowercase their text first, as StrToInfixStack
// and ValidValidVariableName do.
bool isLetter(QChar c)
{
    return c >= QLatin1Char('a') && c <= QLatin1Char('z');
}

// The characters allowed after the first one of a name: underscore, lower-case letter or digit.
bool isWordChar(QChar c)
{
    return c == QLatin1Char('_') || isLetter(c) || isDigit(c);
}

// Blanks separate tokens; inside a number they are skipped.
bool isBlank(QChar c)
{
    // Only the space character counts, so a tab reaching StrToInfixStack falls through to error 2.
    return c == QLatin1Char(' ');
}

// ArgumentsCount stays 0 here; ValidateInfixStack fills it only for functions that take any number
// of arguments.
TStackInfo token(TTypeStack type, const QString& name = {}, TOperationID id = TOperationID::opNone,
                 double value = 0)
{
    TStackInfo t;
    t.TypeStack = type;
    t.Name = name;
    t.OperationID = id;
    t.Value = value;
    return t;
}

// The token inserted for implicit multiplication; its name "*" makes the table lookups in
// InfixToPreFix and Parse find priority 2 and two arguments.
TStackInfo multiplication()
{
    return token(TTypeStack::tsOperator, QStringLiteral("*"), TOperationID::OpMultiply);
}

// Token kinds that can end an operand; if another operand, a function or "(" follows one of them,
// ValidateInfixStack inserts a multiplication.
bool isOperand(TTypeStack t)
{
    return t == TTypeStack::tsValue || t == TTypeStack::tsRightParenthese || t == TTypeStack::tsVariable;
}

// Rounds to the nearest whole number, an exact half going to the even one
// (the default rounding mode of the process).
double roundEven(double x)
{
    return std::nearbyint(x);
}

// Clamps to the int range; NaN fails the first comparison and gives the int minimum, and 3e10
// gives the int maximum.
int toInt32(double x)
{
    if (!(x >= double(std::numeric_limits<int>::min())))
        return std::numeric_limits<int>::min();
    if (x > double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return int(x);
}

// Repeated squaring, the reciprocal for a negative exponent.
double intPower(double base, long long exponent)
{
    // Takes the magnitude through unsigned arithmetic, so even the most negative exponent negates
    // without overflow. Trace for exponent 5 (binary 101): y is odd, so result becomes base and y
    // becomes 4; two shifts square base twice to base^4 and leave y at 1; the last step multiplies
    // it in, giving base^5. An exponent of 0 skips the loop and returns 1.
    unsigned long long y = exponent < 0 ? 0ULL - static_cast<unsigned long long>(exponent)
                                        : static_cast<unsigned long long>(exponent);
    double result = 1.0;
    while (y > 0) {
        while ((y & 1ULL) == 0) {
            y >>= 1;
            base *= base;
        }
        --y;
        result *= base;
    }
    return exponent < 0 ? 1.0 / result : result;
}

// The decimal powers of ten of roundto, as the nearest doubles.
constexpr double kPowers[] = {1e-20, 1e-19, 1e-18, 1e-17, 1e-16, 1e-15, 1e-14, 1e-13, 1e-12, 1e-11, 1e-10,
                              1e-9,  1e-8,  1e-7,  1e-6,  1e-5,  1e-4,  1e-3,  1e-2,  1e-1,  1e0,   1e1,
                              1e2,   1e3,   1e4,   1e5,   1e6,   1e7,   1e8,   1e9,   1e10,  1e11,  1e12,
                              1e13,  1e14,  1e15,  1e16,  1e17,  1e18,  1e19,  1e20};

// d must lie in -20..20; OpRoundTo checks this before it calls.
double powerOfTen(int d)
{
    return kPowers[d + 20];
}

// 2^52: a double at or beyond this magnitude has no fractional part, so frac gives 0 and roundto
// leaves such a value as it is.
constexpr double kTwo52 = 4503599627370496.0;

// Reads the collected text of a number: at least one digit, at most one
// separator ("." or ","), digits optional on either side.
bool readNumber(const QString& text, double& value)
{
    // The caller passes only digits, "." and ","; every non-digit is counted as a separator and
    // written as ".", so "1,5" is read as "1.5".
    int digits = 0;
    int separators = 0;
    QByteArray bytes;
    bytes.reserve(text.size());
    for (QChar c : text) {
        if (isDigit(c)) {
            ++digits;
            bytes.append(char(c.unicode()));
        } else {
            ++separators;
            bytes.append('.');
        }
    }
    // Rejects a lone separator and texts such as "1.2.3"; the caller turns false into error 4.
    if (digits == 0 || separators > 1)
        return false;
    // A leading separator gets a zero in front, so ".5" is read as "0.5".
    if (bytes.startsWith('.'))
        bytes.prepend('0');
    const auto res = std::from_chars(bytes.constData(), bytes.constData() + bytes.size(), value);
    // On this error from_chars leaves value untouched, so the value is set here from the whole
    // part instead. A whole part of only zeros means the fraction underflowed, giving 0; any other
    // whole part overflowed, giving infinity.
    if (res.ec == std::errc::result_out_of_range) {
        // Without an exponent, only a huge whole part or a tiny fraction.
        const qsizetype point = bytes.indexOf('.');
        const QByteArray whole = point < 0 ? bytes : bytes.left(point);
        value = whole.count('0') == whole.size() ? 0.0 : std::numeric_limits<double>::infinity();
        return true;
    }
    // Succeeds only when the whole text was consumed.
    return res.ec == std::errc() && res.ptr == bytes.constData() + bytes.size();
}

} // namespace

// --- TStack -------------------------------------------------------------------

int TStack::Add(const TStackInfo& info)
{
    // Returns the position of the new token, which is always the last one.
    fList.push_back(info);
    return int(fList.size()) - 1;
}

int TStack::Insert(const TStackInfo& info, int position)
{
    position = std::clamp(position, 0, Count());
    fList.insert(fList.begin() + position, info);
    return position;
}

void TStack::Delete(int position)
{
    // A position outside the stack is ignored.
    if (position >= 0 && position < Count())
        fList.erase(fList.begin() + position);
}

TStackInfo TStack::DeleteLast()
{
    // Requires a non-empty stack.
    TStackInfo last = fList.back();
    fList.pop_back();
    return last;
}

// --- TVariables ---------------------------------------------------------------

int TVariables::GetIndex(const QString& name) const
{
    // A linear search that ignores case; Add refuses duplicates, so at most one entry can match.
    for (int i = 0; i < fNames.size(); ++i)
        if (fNames[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool TVariables::GetValue(const QString& name, double& value) const
{
    const int i = GetIndex(name);
    if (i < 0)
        return false;
    // fValues runs parallel to fNames, so the same index addresses the value.
    value = fValues[size_t(i)];
    return true;
}

void TVariables::SetValue(const QString& name, double value)
{
    const int i = GetIndex(name);
    if (i >= 0)
        fValues[size_t(i)] = value;
    else
        Add(name, value);
}

int TVariables::Add(const QString& name, double value)
{
    // Keeps the existing value when the name is already present; only SetValue overwrites.
    const int i = GetIndex(name);
    if (i >= 0)
        return i;
    fNames.append(name.toLower());
    fValues.push_back(value);
    return int(fNames.size()) - 1;
}

void TVariables::Clear()
{
    fNames.clear();
    fValues.clear();
}

// --- TcyMathParser ------------------------------------------------------------

TcyMathParser::TcyMathParser()
{
    using O = TOperationID;
    // Appends rows in call order, so entry 0 is the empty opNone row that GetOperationInfo falls
    // back to. Priority 0 marks a function that needs parentheses; 1 to 4 mark operators that bind
    // from "+"/"-" up to "neg". Arguments -1 (max, min, sum) take the count found in the text.
    const auto add = [this](const char* name, quint8 priority, int arguments, O id) {
        OperationsInfo.push_back(TOperationInfo{priority, arguments, QString::fromLatin1(name), id});
    };
    add("", 0, 0, O::opNone);
    add("^", 3, 2, O::OpPower);
    add("*", 2, 2, O::OpMultiply);
    add("/", 2, 2, O::OpDivide);
    add("+", 1, 2, O::OpAdd);
    add("-", 1, 2, O::OpSubstract);
    add("%", 2, 2, O::OpMod);
    add("neg", 4, 1, O::OpNeg);
    add("cos", 0, 1, O::OpCos);
    add("sin", 0, 1, O::OpSin);
    add("tan", 0, 1, O::OpTan);
    add("log", 0, 1, O::OpLog);
    add("ln", 0, 1, O::OpLn);
    add("asin", 0, 1, O::OpASin);
    add("acos", 0, 1, O::OpACos);
    add("atan", 0, 1, O::OpATan);
    add("exp", 0, 1, O::OpExp);
    add("sqrt", 0, 1, O::OpSqrt);
    add("sqr", 0, 1, O::OpSqr);
    add("logn", 0, 2, O::OpLogN);
    add("int", 0, 1, O::OpInt);
    add("frac", 0, 1, O::OpFrac);
    add("abs", 0, 1, O::OpAbs);
    add("ceil", 0, 1, O::OpCeil);
    add("floor", 0, 1, O::OpFloor);
    add("ldexp", 0, 2, O::OpLdexp);
    add("lnxp1", 0, 1, O::OpLnXP1);
    add("max", 0, -1, O::OpMax);
    add("min", 0, -1, O::OpMin);
    add("roundto", 0, 2, O::OpRoundTo);
    add("sign", 0, 1, O::OpSign);
    add("sum", 0, -1, O::OpSum);
}

// Table names are stored in lower case by the constructor, RenameOperation and AddCustomOperation,
// so lowercasing the query makes the match case-insensitive. An empty query matches entry 0.
int TcyMathParser::GetOperationIndex(const QString& OperationName) const
{
    const QString name = OperationName.toLower();
    for (size_t i = 0; i < OperationsInfo.size(); ++i)
        if (OperationsInfo[i].Name == name)
            return int(i);
    return -1;
}

// Case-sensitive and starting at 1, so the empty entry 0 is never matched and is only returned as
// the fallback. Token names come from the table or from lowercased text, so they match as stored.
int TcyMathParser::indexOfExactName(const QString& name) const
{
    for (size_t i = 1; i < OperationsInfo.size(); ++i)
        if (OperationsInfo[i].Name == name)
            return int(i);
    return 0;
}

TOperationInfo TcyMathParser::GetOperationInfo(const QString& OperationName) const
{
    return OperationsInfo[size_t(indexOfExactName(OperationName))];
}

// Example: " Rate_1 " trims to "rate_1" and is valid, while "2x" (leading digit), "sin" (an
// operation) and "e" are rejected. "e" is refused because the tokenizer reads "e" before a digit
// or a blank as an exponent marker.
bool TcyMathParser::ValidVariableName(const QString& Name) const
{
    // Lower case, without the blanks and control characters around it.
    QString n = Name.toLower();
    qsizetype first = 0;
    qsizetype last = n.size();
    while (first < last && n[first].unicode() <= ' ')
        ++first;
    while (last > first && n[last - 1].unicode() <= ' ')
        --last;
    n = n.mid(first, last - first);
    if (n.isEmpty() || n == QLatin1String("e") || GetOperationIndex(n) >= 0)
        return false;
    if (!(n[0] == QLatin1Char('_') || isLetter(n[0])))
        return false;
    for (QChar c : n)
        if (!isWordChar(c))
            return false;
    return true;
}

bool TcyMathParser::RenameOperation(const QString& CurrentName, const QString& NewName)
{
    // A valid new name is never already in the table, so a rename cannot create a duplicate.
    if (CurrentName.isEmpty() || NewName.isEmpty() || !ValidVariableName(NewName.toLower()))
        return false;
    const int i = GetOperationIndex(CurrentName);
    if (i < 0)
        return false;
    OperationsInfo[size_t(i)].Name = NewName.toLower();
    // Bumping the version makes the next Parse look every arity up again.
    ++m_tableVersion;
    return true;
}

bool TcyMathParser::AddCustomOperation(const QString& Name, int Arguments, quint8 Priority)
{
    if (Name.isEmpty() || !ValidVariableName(Name.toLower()))
        return false;
    // With a nonzero Priority the tokenizer emits the name as an infix operator; with 0 it emits a
    // function that must be followed by parentheses.
    OperationsInfo.push_back(TOperationInfo{Priority, Arguments, Name.toLower(), TOperationID::OpCustom});
    ++m_tableVersion;
    return true;
}

// Discards the previous tokens and results. Setting m_resolvedVersion to -1 forces Parse to
// rebuild m_arity. Empty text produces no tokens and no error, so Parse then succeeds with
// ParserResult 0.
void TcyMathParser::setExpression(const QString& text)
{
    fExpression = text;
    fLastError = 0;
    fLastErrorBeforeParse = 0;
    fPrefixStack.Clear();
    fResultStack.clear();
    m_resolvedVersion = -1;
    if (!text.isEmpty()) {
        TStack infix;
        StrToInfixStack(text, infix);
        if (fLastError == 0)
            ValidateInfixStack(infix);
        if (fLastError == 0)
            InfixToPreFix(infix);
    }
    // Parse restores this code on each call, so a syntax error keeps failing while a runtime error
    // from an earlier Parse does not stick.
    fLastErrorBeforeParse = fLastError;
}

void TcyMathParser::StrToInfixStack(const QString& text, TStack& infix)
{
    // The scan stops at the first token that sets an error code.
    const QString s = text.toLower();
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n && fLastError == 0) {
        const QChar c = s[i];
        if (isBlank(c)) {
            ++i;
        } else if (QStringLiteral("%*+-/^").contains(c)) {
            const int index = GetOperationIndex(QString(c));
            // If the character has no table entry, for example after it was renamed, the token
            // carries opNone.
            const TOperationID id = index >= 0 ? OperationsInfo[size_t(index)].ID : TOperationID::opNone;
            infix.Add(token(TTypeStack::tsOperator, QString(c), id));
            ++i;
        } else if (c == QLatin1Char('(') || c == QLatin1Char('[') || c == QLatin1Char('{')) {
            infix.Add(token(TTypeStack::tsLeftParenthese, QString(c)));
            ++i;
        } else if (c == QLatin1Char(')') || c == QLatin1Char(']') || c == QLatin1Char('}')) {
            infix.Add(token(TTypeStack::tsRightParenthese, QString(c)));
            ++i;
        } else if (c == QLatin1Char(';')) {
            infix.Add(token(TTypeStack::tsSeparator));
            ++i;
        } else if (isDigit(c) || c == QLatin1Char('.') || c == QLatin1Char(',')) {
            QString number;
            while (i < n && (isDigit(s[i]) || s[i] == QLatin1Char('.') || s[i] == QLatin1Char(',') || isBlank(s[i]))) {
                if (!isBlank(s[i]))
                    number.append(s[i]);
                ++i;
            }
            double value = 0;
            if (!readNumber(number, value)) {
                fLastError = 4;
                break;
            }
            infix.Add(token(TTypeStack::tsValue, {}, TOperationID::opNone, value));
        } else if (c == QLatin1Char('_') || isLetter(c)) {
            QString word(c);
            ++i;
            // "e" before a digit or a blank is the exponent marker: * 10 ^.
            if (c == QLatin1Char('e') && i < n && (isDigit(s[i]) || isBlank(s[i]))) {
                infix.Add(multiplication());
                infix.Add(token(TTypeStack::tsValue, {}, TOperationID::opNone, 10));
                infix.Add(token(TTypeStack::tsOperator, QStringLiteral("^"), TOperationID::OpPower));
                continue;
            }
            while (i < n && isWordChar(s[i]))
                word.append(s[i++]);
            // A known name becomes an operator token when its priority is nonzero and a function
            // token otherwise; any other word is a variable, resolved only at Parse time.
            const int index = GetOperationIndex(word);
            if (index < 0) {
                infix.Add(token(TTypeStack::tsVariable, word));
            } else {
                const TOperationInfo& op = OperationsInfo[size_t(index)];
                infix.Add(token(op.Priority != 0 ? TTypeStack::tsOperator : TTypeStack::tsFunction, op.Name, op.ID));
            }
        } else {
            // Any other character, including non-ASCII letters and tabs, sets error 2, which ends
            // the loop.
            fLastError = 2;
        }
    }
}

// Each token is compared with the type of the one before it. Branches that insert or delete tokens
// use continue without advancing i, so the token now at i is checked again. For example, "2x"
// becomes 2 * x: on the revisit "*" sits between operands and passes.
void TcyMathParser::ValidateInfixStack(TStack& infix)
{
    using T = TTypeStack;
    int left = 0;
    int right = 0;
    int i = 0;
    while (i < infix.Count() && fLastError == 0) {
        const TStackInfo current = infix.StackInfo(i);
        const bool hasPrevious = i > 0;
        const T previous = hasPrevious ? infix.StackInfo(i - 1).TypeStack : T::tsNotDef;
        const bool isLast = i == infix.Count() - 1;
        switch (current.TypeStack) {
        case T::tsValue:
        case T::tsVariable:
            if (isOperand(previous)) {
                infix.Insert(multiplication(), i);
                continue;
            }
            // A value or variable directly after a function name, as in "sin 2", is rejected.
            if (previous == T::tsFunction)
                fLastError = 6;
            break;
        case T::tsFunction:
            if (isOperand(previous)) {
                infix.Insert(multiplication(), i);
                continue;
            }
            if (isLast)
                fLastError = 6;
            break;
        case T::tsLeftParenthese:
            if (isOperand(previous)) {
                infix.Insert(multiplication(), i);
                continue;
            }
            if (isLast)
                fLastError = 10;
            // Running count of "(" so that a ")" arriving before its "(" can be caught at once.
            ++left;
            break;
        case T::tsRightParenthese:
            // ")" directly after an operator, a function name or ";" is error 12; "()" passes
            // here.
            if (previous == T::tsOperator || previous == T::tsFunction || previous == T::tsSeparator) {
                fLastError = 12;
            } else {
                ++right;
                // Catches ")1(", where the running count of ")" exceeds that of "(".
                if (right > left)
                    fLastError = 9;
            }
            break;
        case T::tsSeparator:
            // Separators are checked only for their neighbours, not for being inside a function;
            // "1;2" passes here and leaves two values, which Parse reports as error 1.
            if (!hasPrevious)
                fLastError = 13;
            else if (isLast)
                fLastError = 8;
            else if (previous == T::tsOperator || previous == T::tsLeftParenthese)
                fLastError = 13;
            else if (previous == T::tsFunction)
                fLastError = 6;
            else if (previous == T::tsSeparator)
                fLastError = 8;
            break;
        case T::tsOperator: {
            const bool plus = current.Name == QLatin1String("+");
            const bool minus = current.Name == QLatin1String("-");
            // A leading "+" is dropped, a leading "-" becomes "neg", and any other leading
            // operator is error 5.
            if (!hasPrevious) {
                if (plus) {
                    infix.Delete(i);
                    continue;
                }
                if (minus) {
                    TStackInfo neg = current;
                    neg.Name = QStringLiteral("neg");
                    neg.OperationID = TOperationID::OpNeg;
                    infix.SetStackInfo(i, neg);
                } else {
                    fLastError = 5;
                }
            } else if (isLast) {
                fLastError = 14;
            } else if (previous == T::tsOperator || previous == T::tsLeftParenthese || previous == T::tsSeparator) {
                // After an operator, "(" or ";", the same rule applies. Two unary minuses cancel:
                // in "--3" the first "-" becomes neg, the second deletes both, i steps back to 0
                // and the 3 is revisited. In "2--3" the first "-" is binary, so the result is 2 -
                // neg 3 = 5.
                if (plus) {
                    infix.Delete(i);
                    continue;
                }
                if (minus) {
                    if (infix.StackInfo(i - 1).OperationID == TOperationID::OpNeg) {
                        // A double negation cancels.
                        infix.Delete(i);
                        infix.Delete(i - 1);
                        --i;
                        continue;
                    }
                    TStackInfo neg = current;
                    neg.Name = QStringLiteral("neg");
                    neg.OperationID = TOperationID::OpNeg;
                    infix.SetStackInfo(i, neg);
                } else {
                    fLastError = 5;
                }
            } else if (previous == T::tsFunction) {
                fLastError = 6;
            }
            break;
        }
        case T::tsNotDef: break;
        }
        ++i;
    }
    if (fLastError != 0)
        return;

    // Arguments of the functions that take any number of them.
    for (int f = 0; f < infix.Count(); ++f) {
        const TStackInfo& t = infix.StackInfo(f);
        if (t.TypeStack != T::tsFunction || GetOperationInfo(t.Name).Arguments != -1)
            continue;
        int depth = 1;
        int count = 1;
        for (int j = f + 2; j < infix.Count(); ++j) {
            const T type = infix.StackInfo(j).TypeStack;
            if (type == T::tsLeftParenthese) {
                ++depth;
            } else if (type == T::tsRightParenthese) {
                if (--depth == 0)
                    break;
            } else if (type == T::tsSeparator && depth == 1) {
                ++count;
            }
        }
        TStackInfo counted = t;
        counted.ArgumentsCount = count;
        infix.SetStackInfo(f, counted);
    }

    // Any leftover surplus of "(" is error 10; the reverse was already caught as error 9 during
    // the walk.
    if (left != right)
        fLastError = left > right ? 10 : 9;
}

// Emits operands at once and holds operators, functions and "(" on work. An operator first emits
// held operators of equal or higher priority, so equal priorities group left to right: 2^3^2 is
// (2^3)^2 = 64. Example: "max(1;2+3)" emits 1 2 3 + max.
void TcyMathParser::InfixToPreFix(const TStack& infix)
{
    using T = TTypeStack;
    std::vector<TStackInfo> work;
    for (int i = 0; i < infix.Count(); ++i) {
        const TStackInfo& t = infix.StackInfo(i);
        switch (t.TypeStack) {
        case T::tsValue:
        case T::tsVariable: fPrefixStack.Add(t); break;
        case T::tsOperator: {
            const int priority = GetOperationInfo(t.Name).Priority;
            while (!work.empty() && work.back().TypeStack == T::tsOperator
                   && GetOperationInfo(work.back().Name).Priority >= priority) {
                fPrefixStack.Add(work.back());
                work.pop_back();
            }
            work.push_back(t);
            break;
        }
        case T::tsFunction:
        case T::tsLeftParenthese: work.push_back(t); break;
        case T::tsRightParenthese:
            while (!work.empty() && work.back().TypeStack != T::tsLeftParenthese) {
                fPrefixStack.Add(work.back());
                work.pop_back();
            }
            if (!work.empty())
                work.pop_back();
            // A function waiting under the matched "(" is emitted right after its arguments.
            if (!work.empty() && work.back().TypeStack == T::tsFunction) {
                fPrefixStack.Add(work.back());
                work.pop_back();
            }
            break;
        // ";" emits held operators down to the enclosing "(", which stays to be matched by ")".
        case T::tsSeparator:
            while (!work.empty() && work.back().TypeStack != T::tsLeftParenthese) {
                fPrefixStack.Add(work.back());
                work.pop_back();
            }
            break;
        case T::tsNotDef: break;
        }
    }
    // Unmatched "(" tokens are dropped here; validation has already rejected unbalanced text.
    while (!work.empty()) {
        if (work.back().TypeStack != T::tsLeftParenthese)
            fPrefixStack.Add(work.back());
        work.pop_back();
    }
}

bool TcyMathParser::Parse()
{
    using T = TTypeStack;
    fResultStack.clear();
    // Starts from the code left by setExpression, so a syntax error fails every call without
    // evaluating.
    fLastError = fLastErrorBeforeParse;
    if (fLastError != 0)
        return false;

    const int count = fPrefixStack.Count();
    // The cache is rebuilt when the table changed since the last resolution or the sequence length
    // differs. Functions of any arity take the ArgumentsCount from validation; tokens that are not
    // operations keep 0.
    if (m_resolvedVersion != m_tableVersion || int(m_arity.size()) != count) {
        m_arity.assign(size_t(count), 0);
        for (int i = 0; i < count; ++i) {
            const TStackInfo& t = fPrefixStack.StackInfo(i);
            if (t.TypeStack == T::tsOperator || t.TypeStack == T::tsFunction) {
                const int arguments = GetOperationInfo(t.Name).Arguments;
                m_arity[size_t(i)] = arguments == -1 ? t.ArgumentsCount : arguments;
            }
        }
        m_resolvedVersion = m_tableVersion;
    }

    std::vector<double> args;
    for (int i = 0; i < count && fLastError == 0; ++i) {
        const TStackInfo& t = fPrefixStack.StackInfo(i);
        switch (t.TypeStack) {
        case T::tsValue: fResultStack.push_back(t.Value); break;
        case T::tsVariable: {
            double v = 0;
            // Variables are looked up on every call, so their values can change between Parse
            // calls without setting the expression again; an unknown name is error 3.
            if (Variables.GetValue(t.Name, v))
                fResultStack.push_back(v);
            else
                fLastError = 3;
            break;
        }
        case T::tsOperator:
        case T::tsFunction: {
            // A negative arity counts as zero arguments.
            const int n = std::max(0, m_arity[size_t(i)]);
            if (int(fResultStack.size()) < n) {
                fLastError = 7;
                break;
            }
            // Pop order: element 0 is the last operand as written.
            args.assign(fResultStack.rbegin(), fResultStack.rbegin() + n);
            fResultStack.resize(fResultStack.size() - size_t(n));
            ApplyOperation(t.OperationID, t.Name, args);
            break;
        }
        default: break;
        }
    }
    // A surplus value, as from "1;2" outside any function, is error 1.
    if (fLastError == 0 && fResultStack.size() > 1)
        fLastError = 1;
    return fLastError == 0;
}

double TcyMathParser::ParserResult() const
{
    // The bottom value, which after a successful Parse is the only one.
    return fResultStack.empty() ? 0.0 : fResultStack.front();
}

QString TcyMathParser::GetLastErrorString() const
{
    return GetErrorString(fLastError);
}

// Each case either pushes one result or sets an error code and pushes nothing; opNone does
// neither. args has exactly the arity that Parse popped.
void TcyMathParser::ApplyOperation(TOperationID id, const QString& name, const std::vector<double>& args)
{
    using O = TOperationID;
    const auto push = [this](double v) { fResultStack.push_back(v); };
    const auto fail = [this](int code) { fLastError = code; };
    // a: first operand as written, b: second, x: the only one.
    const auto a = [&args] { return args[1]; };
    const auto b = [&args] { return args[0]; };
    const auto x = [&args] { return args[0]; };

    switch (id) {
    case O::opNone: break;
    case O::OpPower: {
        const double base = a();
        const double e = b();
        // A negative base with a fractional exponent is error 102, and exponent 0 gives 1 even for
        // base 0. Whole exponents up to 2^31-1 in magnitude use repeated squaring, so (-2)^3 is
        // -8; other cases use exp(e*ln base), e.g. 2^0.5 via exp(0.5*ln 2).
        if (base < 0 && e != std::trunc(e))
            fail(102);
        else if (e == 0)
            push(1);
        else if (base == 0 && e > 0)
            push(0);
        else if (e == std::trunc(e) && std::fabs(e) <= 2147483647.0)
            push(intPower(base, static_cast<long long>(e)));
        else
            push(std::exp(e * std::log(base)));
        break;
    }
    case O::OpMultiply: push(a() * b()); break;
    case O::OpDivide:
        // Only an exact zero divisor is error 101; the quotient never becomes infinity this way.
        if (b() == 0)
            fail(101);
        else
            push(a() / b());
        break;
    case O::OpAdd: push(a() + b()); break;
    case O::OpSubstract: push(a() - b()); break;
    case O::OpMod:
        // A truncated remainder whose sign follows the dividend: 7 % -3 is 7 - (-2)(-3) = 1, -7 %
        // 3 is -1, and 5.5 % 2 is 1.5.
        if (b() == 0)
            fail(101);
        else
            push(a() - std::trunc(a() / b()) * b());
        break;
    case O::OpNeg: push(-x()); break;
    case O::OpCos: push(std::cos(x())); break;
    case O::OpSin: push(std::sin(x())); break;
    case O::OpTan: push(std::tan(x())); break;
    case O::OpLog:
        if (x() <= 0)
            fail(103);
        else
            push(std::log10(x()));
        break;
    case O::OpLn:
        if (x() <= 0)
            fail(103);
        else
            push(std::log(x()));
        break;
    case O::OpASin:
        if (x() < -1 || x() > 1)
            fail(103);
        else
            push(std::asin(x()));
        break;
    case O::OpACos:
        if (x() < -1 || x() > 1)
            fail(103);
        else
            push(std::acos(x()));
        break;
    case O::OpATan: push(std::atan(x())); break;
    case O::OpExp: push(std::exp(x())); break;
    case O::OpSqrt:
        if (x() < 0)
            fail(103);
        else
            push(std::sqrt(x()));
        break;
    case O::OpSqr: push(x() * x()); break;
    case O::OpLogN: {
        const double first = a();
        const double second = b();
        // With lognBase, logn(2;8) is ln 8 / ln 2 = 3; with lognNumber the same call takes 8 as
        // the base. Both arguments must be positive and the base must not be 1, otherwise error
        // 103.
        const bool baseFirst = LognFirstArg == TLognFirstArg::lognBase;
        const double base = baseFirst ? first : second;
        const double number = baseFirst ? second : first;
        if (first <= 0 || second <= 0 || base == 1)
            fail(103);
        else
            push(std::log(number) / std::log(base));
        break;
    }
    case O::OpInt: push(std::trunc(x())); break;
    // Keeps the sign: frac(-2.75) is -0.75.
    case O::OpFrac: push(std::fabs(x()) >= kTwo52 ? 0.0 : x() - std::trunc(x())); break;
    case O::OpAbs: push(std::fabs(x())); break;
    case O::OpCeil:
    case O::OpFloor: {
        const double r = id == O::OpCeil ? std::ceil(x()) : std::floor(x());
        // Through a 32-bit integer; beyond that range the value itself.
        const bool inRange = r >= double(std::numeric_limits<int>::min()) && r <= double(std::numeric_limits<int>::max());
        // The int round trip also turns a negative zero into zero: ceil(-0.5) gives 0, not -0. NaN
        // fails the range check and is pushed as it is.
        push(inRange ? double(int(r)) : r);
        break;
    }
    // The exponent is rounded half to even, then clamped: ldexp(3;2.5) rounds 2.5 to 2 and gives
    // 12.
    case O::OpLdexp: push(std::ldexp(a(), toInt32(roundEven(b())))); break;
    case O::OpLnXP1:
        if (x() <= -1)
            fail(103);
        else
            push(std::log1p(x()));
        break;
    case O::OpMax:
    case O::OpMin: {
        if (args.empty()) {
            fail(7);
            break;
        }
        double r = args[0];
        // Comparisons are strict, so the first of equal values is kept.
        for (size_t k = 1; k < args.size(); ++k)
            if (id == O::OpMax ? args[k] > r : args[k] < r)
                r = args[k];
        push(r);
        break;
    }
    case O::OpSum: {
        double r = 0;
        // Adds in pop order, from the last argument written to the first.
        for (double v : args)
            r += v;
        push(r);
        break;
    }
    case O::OpRoundTo: {
        // The digit count is rounded half to even; NaN also fails the range check and throws.
        // Example: roundto(1234.5678;-2) scales to 123456.78, rounds to 123457 and gives 1234.57.
        // roundto(1250;2) scales to 12.5, which rounds to 12 and gives 1200.
        const double digits = roundEven(b());
        if (!(digits >= -20 && digits <= 20))
            throw RoundToArgumentError();
        const int d = int(digits);
        const double scaled = a() * powerOfTen(-d);
        const double n = std::fabs(scaled) >= kTwo52 ? scaled : roundEven(scaled);
        push(n * powerOfTen(d));
        break;
    }
    // NaN fails both comparisons and gives 0.
    case O::OpSign: push(x() < 0 ? -1.0 : (x() > 0 ? 1.0 : 0.0)); break;
    case O::OpCustom: {
        double r = 0;
        // Without a handler the operation yields 0.
        if (OnCustomOperationParse)
            OnCustomOperationParse(*this, name, args, r);
        push(r);
        break;
    }
    }
}

// Codes below 100 come from tokenizing, validation and the stack checks of Parse; 101 to 103 come
// from ApplyOperation.
QString GetErrorString(int ErrorCode)
{
    switch (ErrorCode) {
    case 1: return QStringLiteral("Cannot parse");
    case 2: return QStringLiteral("Invalid car");
    case 3: return QStringLiteral("Unknown function or variable");
    case 4: return QStringLiteral("Invalid float number");
    case 5: return QStringLiteral("Operator cannot be placed here");
    case 6: return QStringLiteral("A function must be followed by left parentese");
    case 7: return QStringLiteral("Not enough arguments or operands");
    case 8: return QStringLiteral("Missing argument after separator");
    case 9: return QStringLiteral("Missing at least one left parentese");
    case 10: return QStringLiteral("Missing at least one right parentese");
    case 11: return QStringLiteral("Left parentese cannot be placed here");
    case 12: return QStringLiteral("Right parentese cannot be placed here");
    case 13: return QStringLiteral("Separator cannot be placed here");
    case 14: return QStringLiteral("Operator must be followed by argument");
    case 100: return QStringLiteral("Invalid operation");
    case 101: return QStringLiteral("Division by zero");
    case 102: return QStringLiteral("Invalid use of power function");
    case 103: return QStringLiteral("Invalid parameter value for function");
    default: return {};
    }
}

} // namespace quendal::formulas
