#ifndef TIRVO_DRIVER_STATEMENTS_H
#define TIRVO_DRIVER_STATEMENTS_H

// Statements of the input language. The parser builds one object per statement; a top-level
// statement is executed at once and released, statements inside blocks and loops belong to the
// enclosing statement and run whenever it runs. Every statement keeps its own copy of its operands
// (node ids, property id, names, lists), so a statement that runs later or several times always acts
// on the numbers written in it.

#include <functional>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "core/matrix.h"
#include "core/oxlume_string.h"
#include "core/variables.h"
#include "core/vector.h"
#include "driver/kernel.h"

// Name of the elements group set by the last "ElementsGroup" statement that ran.
extern Oxlume::String block_name;

class Statement
{
public:
    Statement() = default;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    virtual void Execute(Oxlume::Kernel* kernel);
    virtual bool Value(Oxlume::Kernel* kernel);
    virtual ~Statement();

    // Where the statement was written: the modeler's index of its script and its line.
    void SetPlace(int script, long long line)
    {
        mScript = script;
        mLine = line;
    }
    int ScriptIndex() const { return mScript; }
    long long Line() const { return mLine; }
    // Executes the statement with its place made known to the modeler for the time it runs, so that
    // a refusal can name it; a statement without a place runs in the place of the one around it.
    void Run(Oxlume::Kernel* kernel);

private:
    int mScript = -1;
    long long mLine = 0;
};

// ---- model definition --------------------------------------------------------------------------

// "No[id] = NAME(x, y, z)": appends node `id`, which must be the node count plus one.
class GenerateNodeStatement : public Statement
{
public:
    GenerateNodeStatement(int id, double x, double y, double z) : mId(id), mX(x), mY(y), mZ(z) {}
    void Execute(Oxlume::Kernel* kernel) override;

private:
    int mId;
    double mX, mY, mZ;
};

// "PROPERTIES[p].VAR = value": stores a constant material or boundary value.
template <class T>
class GeneratePropertiesStatement : public Statement
{
public:
    GeneratePropertiesStatement(unsigned id, const Oxlume::Variable<T>& variable, const T& value)
        : mId(id), mVariable(variable), mValue(value) {}
    void Execute(Oxlume::Kernel* kernel) override;

private:
    unsigned mId;
    Oxlume::Variable<T> mVariable;
    T mValue;
};

class SetElementsGroup : public Statement
{
public:
    explicit SetElementsGroup(const Oxlume::String& name) : mName(name) {}
    void Execute(Oxlume::Kernel* kernel) override;

private:
    Oxlume::String mName;
};

class SetProblemType : public Statement
{
public:
    explicit SetProblemType(const Oxlume::String& name) : mName(name) {}
    void Execute(Oxlume::Kernel* kernel) override;

private:
    Oxlume::String mName;
};

class SetFrequency : public Statement
{
public:
    explicit SetFrequency(double w) : mFrequency(w) {}
    void Execute(Oxlume::Kernel* kernel) override;

private:
    double mFrequency;
};

class SweepFrequency : public Statement
{
public:
    SweepFrequency(double start, double end, double step) : mStart(start), mEnd(end), mStep(step) {}
    void Execute(Oxlume::Kernel* kernel) override;

private:
    double mStart, mEnd, mStep;
};

// ---- element statements with a fixed number of node ids ----------------------------------------

// Common operands of the element statements written with three or four node ids and (for most of
// them) a property id. Unused entries are 0.
class FixedElementStatement : public Statement
{
public:
    FixedElementStatement(const char* keyword, int node_count, const int* nodes, unsigned property);

protected:
    // Refuses node ids that name no node of the model.
    void CheckNodes(Oxlume::Kernel* kernel) const;

    const char* mKeyword;
    int mNodeCount;
    int mNodes[4];
    unsigned mProperty;
};

#define TIRVO_FIXED_ELEMENT_STATEMENT(Class)                                                   \
    class Class : public FixedElementStatement                                                 \
    {                                                                                          \
    public:                                                                                    \
        Class(const char* keyword, int node_count, const int* nodes, unsigned property)        \
            : FixedElementStatement(keyword, node_count, nodes, property) {}                   \
        void Execute(Oxlume::Kernel* kernel) override;                                         \
    };

TIRVO_FIXED_ELEMENT_STATEMENT(GenerateVolumeElementStatement)
TIRVO_FIXED_ELEMENT_STATEMENT(GenerateSourceElementStatement)
TIRVO_FIXED_ELEMENT_STATEMENT(GenerateVolIntElementStatement)
TIRVO_FIXED_ELEMENT_STATEMENT(GeneratePBCElementStatement)
TIRVO_FIXED_ELEMENT_STATEMENT(GenerateProjectionLineElementStatement)
TIRVO_FIXED_ELEMENT_STATEMENT(GenerateSurfIntElementStatement)
TIRVO_FIXED_ELEMENT_STATEMENT(GenerateBoundaryElementStatement)
TIRVO_FIXED_ELEMENT_STATEMENT(GenerateGenRobinElementStatement)
TIRVO_FIXED_ELEMENT_STATEMENT(GenerateRWPortTE10ElementStatement)
TIRVO_FIXED_ELEMENT_STATEMENT(GenerateCoaxPortTEMElementStatement)
TIRVO_FIXED_ELEMENT_STATEMENT(GenerateProjectionElementStatement)
TIRVO_FIXED_ELEMENT_STATEMENT(GenerateProjectionCoaxialTEMStatement)
TIRVO_FIXED_ELEMENT_STATEMENT(GenerateProjectionRWPortTE10Statement)
TIRVO_FIXED_ELEMENT_STATEMENT(GenerateFarFieldElementStatement)

#undef TIRVO_FIXED_ELEMENT_STATEMENT

// ---- element statements with a node list -------------------------------------------------------

// The node ids of a list statement. Each statement takes a fixed number of ids: a face statement
// the three corners of one triangle, "CE" the three corners of each of its two faces, "VEQ" ten
// nodes and its property id. Ids beyond that number are never read.
class ListElementStatement : public Statement
{
public:
    ListElementStatement(const char* keyword, const Oxlume::Vector<int>& nodes, int count)
        : mKeyword(keyword), mNodes(nodes), mCount(count) {}

protected:
    // Refuses a list that is too short for the statement or names ids outside the model.
    void CheckNodes(Oxlume::Kernel* kernel) const;
    // Refuses ids beyond the count, which the statement would drop: a face statement given four or
    // more corners names a polygon, of which only the first triangle would be taken.
    void RefuseExtraIds(Oxlume::Kernel* kernel, const char* takes, const char* remedy) const;
    // Warns, once per statement, of ids beyond the count, which are dropped.
    void WarnOfExtraIds(Oxlume::Kernel* kernel, const char* takes) const;
    // The ids beyond the count, as "8, 9".
    std::string ExtraIds() const;
    // The list as the modeler's face and contact operations take it.
    std::vector<int> NodeList() const;

    const char* mKeyword;
    Oxlume::Vector<int> mNodes;
    int mCount;
};

#define TIRVO_LIST_ELEMENT_STATEMENT(Class)                                                    \
    class Class : public ListElementStatement                                                  \
    {                                                                                          \
    public:                                                                                    \
        Class(const char* keyword, const Oxlume::Vector<int>& nodes, int count)                \
            : ListElementStatement(keyword, nodes, count) {}                                   \
        void Execute(Oxlume::Kernel* kernel) override;                                         \
    };

TIRVO_LIST_ELEMENT_STATEMENT(GeneratePECElementStatement)
TIRVO_LIST_ELEMENT_STATEMENT(GenerateVEQElementStatement)
TIRVO_LIST_ELEMENT_STATEMENT(GenerateCorrectCtCNormalStatement)
TIRVO_LIST_ELEMENT_STATEMENT(GeneratePMCElementStatement)
TIRVO_LIST_ELEMENT_STATEMENT(GenerateSPECElementStatement)
TIRVO_LIST_ELEMENT_STATEMENT(GenerateTEPMCElementStatement)
TIRVO_LIST_ELEMENT_STATEMENT(GenerateContactStatement)

#undef TIRVO_LIST_ELEMENT_STATEMENT

// "SE = NAME([list], p)": read and ignored.
class GenerateSElementStatement : public Statement
{
public:
    GenerateSElementStatement(const Oxlume::String& name, const Oxlume::Vector<int>& nodes, int property)
        : mName(name), mNodes(nodes), mProperty(property) {}

private:
    Oxlume::String mName;
    Oxlume::Vector<int> mNodes;
    int mProperty;
};

// "ELEMENTS[n] = NAME([list], p)": read and ignored.
class GenerateElementStatement : public Statement
{
public:
    GenerateElementStatement(const Oxlume::String& group, const Oxlume::String& name, int count,
                             const Oxlume::Vector<int>& nodes, int property)
        : mGroup(group), mName(name), mCount(count), mNodes(nodes), mProperty(property) {}

private:
    Oxlume::String mGroup;
    Oxlume::String mName;
    int mCount;
    Oxlume::Vector<int> mNodes;
    int mProperty;
    Oxlume::String mEmpty;
};

// ---- degrees of freedom ------------------------------------------------------------------------

class FixDofStatement : public Statement
{
public:
    FixDofStatement(unsigned id, const Oxlume::Variable<double>& variable, double value)
        : mId(id), mVariable(variable), mValue(value) {}
    void Execute(Oxlume::Kernel* kernel) override;

private:
    unsigned mId;
    Oxlume::Variable<double> mVariable;
    double mValue;
};

class FixCDofStatement : public Statement
{
public:
    FixCDofStatement(unsigned id, const Oxlume::Variable<double>& variable, const Oxlume::Vector<double>& values)
        : mId(id), mVariable(variable), mValues(values) {}
    void Execute(Oxlume::Kernel* kernel) override;

private:
    unsigned mId;
    Oxlume::Variable<double> mVariable;
    Oxlume::Vector<double> mValues;
};

class FreeCDofStatement : public Statement
{
public:
    FreeCDofStatement(unsigned id, const Oxlume::Variable<double>& variable) : mId(id), mVariable(variable) {}
    void Execute(Oxlume::Kernel* kernel) override;

private:
    unsigned mId;
    Oxlume::Variable<double> mVariable;
};

// ---- solution ----------------------------------------------------------------------------------

class GenerateLinearSolverStatement : public Statement
{
public:
    GenerateLinearSolverStatement(const Oxlume::String& preconditioner, const Oxlume::String& method,
                                  int max_iterations, int report_interval, double tolerance)
        : mPreconditioner(preconditioner), mMethod(method), mMaxIterations(max_iterations),
          mReportInterval(report_interval), mTolerance(tolerance) {}
    void Execute(Oxlume::Kernel* kernel) override;

private:
    Oxlume::String mPreconditioner;
    Oxlume::String mMethod;
    int mMaxIterations;
    int mReportInterval;
    double mTolerance;
};

class GenerateSolvingStrategyStatement : public Statement
{
public:
    GenerateSolvingStrategyStatement(const Oxlume::String& a, const Oxlume::String& b, const Oxlume::String& c)
        : mA(a), mB(b), mC(c) {}
    void Execute(Oxlume::Kernel* kernel) override;

private:
    Oxlume::String mA, mB, mC;
};

class SolveStatement : public Statement
{
public:
    SolveStatement(const Oxlume::String& a, const Oxlume::String& b) : mA(a), mB(b) {}
    void Execute(Oxlume::Kernel* kernel) override;

private:
    Oxlume::String mA, mB;
};

class ProcessStatement : public Statement
{
public:
    ProcessStatement(const Oxlume::String& a, const Oxlume::String& b) : mA(a), mB(b) {}
    void Execute(Oxlume::Kernel* kernel) override;

private:
    Oxlume::String mA, mB;
};

// ---- results -----------------------------------------------------------------------------------

// "Print(VAR)": writes every node's value of VAR into the results file. A variable that no node
// holds a value of (a result never derived) is refused instead of being written as zeros; the
// refusal names the script and the line of the statement when they are known.
template <class T>
class PrintStatement : public Statement
{
public:
    explicit PrintStatement(const Oxlume::Variable<T>& variable) : mVariable(variable) {}
    void Execute(Oxlume::Kernel* kernel) override;

private:
    Oxlume::Variable<T> mVariable;
};

template <class T>
class PrintOnGaussPointsStatement : public Statement
{
public:
    PrintOnGaussPointsStatement(const Oxlume::Variable<T>& variable, const Oxlume::String& name)
        : mVariable(variable), mName(name) {}
    void Execute(Oxlume::Kernel* kernel) override;

private:
    Oxlume::Variable<T> mVariable;
    Oxlume::String mName;
};

template <class T>
class SmoothStatement : public Statement
{
public:
    explicit SmoothStatement(const Oxlume::Variable<T>& variable) : mVariable(variable) {}

private:
    Oxlume::Variable<T> mVariable;
};

template <class T>
class CalculateNodalStatement : public Statement
{
public:
    explicit CalculateNodalStatement(const Oxlume::Variable<T>& variable) : mVariable(variable) {}
    void Execute(Oxlume::Kernel* kernel) override;

private:
    Oxlume::Variable<T> mVariable;
};

class CreateSolutionStepStatement : public Statement
{
public:
    void Execute(Oxlume::Kernel* kernel) override;
};

class CreateTimeStepStatement : public Statement
{
public:
    void Execute(Oxlume::Kernel* kernel) override;
};

// ---- expressions, assignments, blocks and loops ------------------------------------------------

template <class T>
class ValueStatement
{
public:
    ValueStatement() = default;
    ValueStatement(const ValueStatement&) = delete;
    ValueStatement& operator=(const ValueStatement&) = delete;
    virtual T GetValue(Oxlume::Kernel*) { return T(); }
    virtual ~ValueStatement() {}
};

template <class T>
class ConstantValueStatement : public ValueStatement<T>
{
public:
    explicit ConstantValueStatement(T value) : mValue(value) {}
    T GetValue(Oxlume::Kernel*) override { return mValue; }

private:
    T mValue;
};

// Value of a global variable of the input language; the variable named "T" is the kernel's time.
double ReadGlobalVariable(Oxlume::Kernel* kernel, const Oxlume::Variable<double>& variable);

template <class T>
class VariableStatement : public ValueStatement<T>
{
public:
    explicit VariableStatement(const Oxlume::Variable<T>& variable) : mVariable(variable) {}
    T GetValue(Oxlume::Kernel* kernel) override { return ReadGlobalVariable(kernel, mVariable); }

private:
    Oxlume::Variable<T> mVariable;
};

template <class Op, class T>
class BinaryVariableStatement : public ValueStatement<T>
{
public:
    BinaryVariableStatement(ValueStatement<T>* left, ValueStatement<T>* right) : mLeft(left), mRight(right) {}
    // A sum of n terms is a chain of n - 1 links through the left operands. Releasing and
    // evaluating walk that chain in a loop, so that a long expression cannot exhaust the call stack.
    ~BinaryVariableStatement() override
    {
        ValueStatement<T>* left = mLeft;
        while (BinaryVariableStatement* link = dynamic_cast<BinaryVariableStatement*>(left)) {
            left = link->mLeft;
            link->mLeft = nullptr;
            delete link;
        }
        delete left;
        delete mRight;
    }
    T GetValue(Oxlume::Kernel* kernel) override
    {
        // Right operands first, down the chain: ((a + b) + c) reads c, then b, then a, and then
        // forms (a + b) + c.
        std::vector<T> rights;
        ValueStatement<T>* node = this;
        while (BinaryVariableStatement* link = dynamic_cast<BinaryVariableStatement*>(node)) {
            rights.push_back(link->mRight->GetValue(kernel));
            node = link->mLeft;
        }
        T value = node->GetValue(kernel);
        for (std::size_t i = rights.size(); i-- > 0;)
            value = Op()(value, rights[i]);
        return value;
    }

private:
    ValueStatement<T>* mLeft;
    ValueStatement<T>* mRight;
};

template <class T>
class AssigningVariableStatement : public Statement
{
public:
    AssigningVariableStatement(const Oxlume::Variable<T>& variable, ValueStatement<T>* expression)
        : mVariable(variable), mExpression(expression) {}
    ~AssigningVariableStatement() override { delete mExpression; }
    void Execute(Oxlume::Kernel* kernel) override;

private:
    Oxlume::Variable<T> mVariable;
    ValueStatement<T>* mExpression;
};

template <class T>
class AssigningNodalVariableStatement : public Statement
{
public:
    AssigningNodalVariableStatement(int id, const Oxlume::Variable<T>& variable, ValueStatement<T>* expression)
        : mId(id), mVariable(variable), mExpression(expression) {}
    ~AssigningNodalVariableStatement() override { delete mExpression; }
    void Execute(Oxlume::Kernel* kernel) override;

private:
    int mId;
    Oxlume::Variable<T> mVariable;
    ValueStatement<T>* mExpression;
};

template <class Op, class T>
class LogicalStatement : public Statement
{
public:
    LogicalStatement(const Oxlume::Variable<T>& variable, ValueStatement<T>* expression)
        : mVariable(variable), mExpression(expression) {}
    ~LogicalStatement() override { delete mExpression; }
    bool Value(Oxlume::Kernel* kernel) override
    {
        const T value = mExpression->GetValue(kernel);
        return Op()(ReadGlobalVariable(kernel, mVariable), value);
    }

private:
    Oxlume::Variable<T> mVariable;
    ValueStatement<T>* mExpression;
};

class BlockStatement : public Statement
{
public:
    // Takes ownership of the statement and appends it.
    void AddStatement(Statement* statement);
    void Execute(Oxlume::Kernel* kernel) override;

private:
    Oxlume::Vector<boost::shared_ptr<Statement> > mStatements;
};

class ForStatement : public Statement
{
public:
    ForStatement(Statement* start, Statement* condition, Statement* step, Statement* body)
        : mStart(start), mCondition(condition), mStep(step), mBody(body) {}
    ~ForStatement() override;
    void Execute(Oxlume::Kernel* kernel) override;

private:
    Statement* mStart;
    Statement* mCondition;
    Statement* mStep;
    Statement* mBody;
};

#endif
