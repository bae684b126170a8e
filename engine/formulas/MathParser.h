#pragma once

// TcyMathParser: the expression evaluator of the regulatory point formulas.
//
// Setting `Expression` splits the text into tokens, checks their sequence
// (inserting implicit multiplications, turning signs into unary operations)
// and converts it into an evaluation sequence in postfix order; a syntax
// fault is recorded at once as an error code. `Parse` then evaluates the
// sequence in IEEE double precision and leaves the value in `ParserResult`.
// `GetLastError` gives the code of the last step (0 when none) and
// `GetLastErrorString` its English message.
//
//     TcyMathParser p;
//     p.setExpression(QStringLiteral("2x + 1"));
//     p.Variables.SetValue(QStringLiteral("x"), 5);
//     if (p.Parse())
//         use(p.ParserResult());          // 11
//
// The language: numbers with "." or "," as decimal separator (blanks inside
// a number are skipped: "1 000,5" is 1000.5); the operators + - * / % ^ and
// the unary minus "neg"; functions of the operation table written with
// parentheses, their arguments separated by ";"; (), [] and {} as
// interchangeable parentheses; named variables; "e" followed by a digit or a
// blank as "* 10 ^" (2e3 is 2000). Letter case does not matter. Every operator
// is left-associative, "^" included (2^3^2 is 64); the unary minus binds
// tighter than "^" (-2^2 is 4).
//
// Errors are codes, not exceptions, with one exception: roundto with a digit
// count outside -20..20 abandons the evaluation with RoundToArgumentError
// ("Argument incorrect"), which Parse lets through to the caller.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>
#include <vector>

namespace quendal::formulas {

// The kind of a token.
enum class TTypeStack {
    tsNotDef,
    tsValue,
    tsOperator,
    tsFunction,
    tsLeftParenthese,
    tsRightParenthese,
    tsSeparator,
    tsVariable,
};

// The identity of an operation.
enum class TOperationID {
    opNone,
    OpPower,
    OpMultiply,
    OpDivide,
    OpAdd,
    OpSubstract,
    OpMod,
    OpNeg,
    OpCos,
    OpSin,
    OpTan,
    OpLog,
    OpLn,
    OpASin,
    OpACos,
    OpATan,
    OpExp,
    OpSqrt,
    OpSqr,
    OpLogN,
    OpInt,
    OpFrac,
    OpAbs,
    OpCeil,
    OpFloor,
    OpLdexp,
    OpLnXP1,
    OpMax,
    OpMin,
    OpRoundTo,
    OpSign,
    OpSum,
    OpCustom,
};

// Which argument of "logn" is the base.
enum class TLognFirstArg { lognBase, lognNumber };

// One token.
struct TStackInfo {
    double Value = 0;                              // the number of a value token
    TOperationID OperationID = TOperationID::opNone;
    TTypeStack TypeStack = TTypeStack::tsNotDef;
    QString Name;                                  // operator or parenthesis character, operation or variable name
    int ArgumentsCount = 0;                        // arguments found for a function of any arity
};

// One entry of the operation table. Priority 0: a function written with
// parentheses; otherwise an operator. Arguments -1: any number.
struct TOperationInfo {
    quint8 Priority = 0;
    int Arguments = 0;
    QString Name;
    TOperationID ID = TOperationID::opNone;
};

// An ordered sequence of tokens.
class TStack {
public:
    int Add(const TStackInfo& info);
    // Stores a copy at `position` (clamped to 0..Count), shifting the rest.
    int Insert(const TStackInfo& info, int position);
    void Delete(int position);
    TStackInfo DeleteLast();
    const TStackInfo& Last() const { return fList.back(); }
    void Clear() { fList.clear(); }
    const TStackInfo& StackInfo(int i) const { return fList[size_t(i)]; }
    void SetStackInfo(int i, const TStackInfo& info) { fList[size_t(i)] = info; }
    int Count() const { return int(fList.size()); }

private:
    std::vector<TStackInfo> fList;
};

// Named values, names kept in lower case.
class TVariables {
public:
    // Position of the name (any letter case), -1 when absent.
    int GetIndex(const QString& name) const;
    bool GetValue(const QString& name, double& value) const;
    double GetValue(int position) const { return fValues[size_t(position)]; }
    // Replaces the value of an existing name or appends the pair.
    void SetValue(const QString& name, double value);
    // Appends the pair when the name is absent; returns the position.
    int Add(const QString& name, double value);
    void Clear();
    QString Names(int position) const { return fNames[position]; }
    double Values(int position) const { return fValues[size_t(position)]; }
    int Count() const { return int(fNames.size()); }

private:
    QStringList fNames;
    std::vector<double> fValues;
};

// The roundto argument fault: the evaluation is abandoned.
class RoundToArgumentError : public std::invalid_argument {
public:
    RoundToArgumentError() : std::invalid_argument("Argument incorrect") {}
};

class TcyMathParser;

// Called for an operation added by AddCustomOperation: the arguments in pop
// order (element 0 is the last one written); `Rslt` starts at 0.
using TProcOnCustomOperationParse =
    std::function<void(TcyMathParser& Sender, const QString& Name, const std::vector<double>& Arguments,
                       double& Rslt)>;

class TcyMathParser {
public:
    TcyMathParser();

    QString Expression() const { return fExpression; }
    // Stores the text and prepares its evaluation sequence; a syntax fault is
    // recorded as the error code at once.
    void setExpression(const QString& text);

    // Evaluates; true when no error arose. Raises RoundToArgumentError (see
    // above).
    bool Parse();
    // The bottom value of the result stack, 0 when it is empty.
    double ParserResult() const;
    int GetLastError() const { return fLastError; }
    QString GetLastErrorString() const;

    // Read at Parse time.
    TVariables Variables;
    TLognFirstArg LognFirstArg = TLognFirstArg::lognBase;
    TProcOnCustomOperationParse OnCustomOperationParse;

    int OperationsCount() const { return int(OperationsInfo.size()); }
    TOperationInfo Operations(int index) const { return OperationsInfo[size_t(index)]; }
    // Index of the first entry named so (any letter case), -1 when none.
    int GetOperationIndex(const QString& OperationName) const;
    // The first entry from index 1 on with exactly that name, else entry 0.
    TOperationInfo GetOperationInfo(const QString& OperationName) const;
    bool ValidVariableName(const QString& Name) const;
    bool RenameOperation(const QString& CurrentName, const QString& NewName);
    bool AddCustomOperation(const QString& Name, int Arguments, quint8 Priority);

private:
    void StrToInfixStack(const QString& text, TStack& infix);
    void ValidateInfixStack(TStack& infix);
    void InfixToPreFix(const TStack& infix);
    void ApplyOperation(TOperationID id, const QString& name, const std::vector<double>& args);
    int indexOfExactName(const QString& name) const;

    std::vector<TOperationInfo> OperationsInfo;
    int fLastError = 0;
    int fLastErrorBeforeParse = 0;
    std::vector<double> fResultStack;
    TStack fPrefixStack;
    QString fExpression;

    // Arity of each token of the evaluation sequence as the table gave it at
    // the last Parse; looked up again whenever the table changed since.
    std::vector<int> m_arity;
    int m_tableVersion = 0;
    int m_resolvedVersion = -1;
};

// The English message of an error code; empty for 0 and unknown codes.
QString GetErrorString(int ErrorCode);

} // namespace quendal::formulas
