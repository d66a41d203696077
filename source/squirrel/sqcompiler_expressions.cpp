/*
 * Compiles expressions in one pass straight into bytecode through _fs, the SQFuncState of the
 * function being built. Each parse method returns an SQExp that says where its value is. A
 * reference that may still be assigned, incremented, deleted or called is left unread, and
 * Discharge emits the read once a plain value is needed. Precedence runs from Expression through
 * assignment and ?:, then ||, &&, in, Binary's precedence climbing, Unary, and Postfix over
 * Factor. Table, class and function literals call back into Expression for their parts, so the
 * NestingGuard levels bound the recursion.
 */
#include "squirrel/sqcompiler_local.h"

#include "squirrel/sqstate.h"
#include "squirrel/sqstring.h"
#include "squirrel/sqtable.h"
#include "squirrel/sqvm.h"

#include <cstring>
#include <memory>

void SQCompiler::CommaExpr() {
    Expression();
    while (_lex._token == ',') {
        Lex();
        // Every expression but the last is popped, so only the value of the last one stays on the
        // stack.
        _fs->EmitPop(1);
        Expression();
    }
}

void SQCompiler::Expression() {
    // Each nested expression counts one level toward kMaxNesting.
    NestingGuard guard(this);
    SQExp e = AssignmentExp();
    // Discharge turns a reference such as a field or local into a pushed value, so callers always
    // find exactly one value on the stack.
    Discharge(e);
}

SQExp SQCompiler::AssignmentExp() {
    // The target is parsed at || level and the right side through Expression, so assignment is
    // right-associative: `a = b = c` stores c into b first.
    SQExp e = LogicalOr();
    switch (_lex._token) {
    case '=':
    case TK_NEWSLOT:
    case TK_PLUSEQ:
    case TK_MINUSEQ:
    case TK_MULEQ:
    case TK_DIVEQ:
    case TK_MODEQ: {
        SQInteger op = _lex._token;
        Lex();
        Assign(e, op);
        // Value means the result of the assignment stands on the stack and cannot be assigned
        // again.
        return SQExp{};
    }
    case '?': {
        Lex();
        Discharge(e);
        SQInteger jz = _fs->EmitJumpIfFalse();
        Expression();
        SQInteger jmp = _fs->EmitJump(OP_JMP);
        // Both branches push one value but only one of them runs, so the depth counted after the
        // then-branch is taken back before the else-branch is compiled.
        _fs->SetStack(_fs->Stack() - 1);
        // A false condition jumps to the start of the else-branch emitted next.
        _fs->SetJump(jz, _fs->PC());
        _fs->MarkTarget();
        Expect(':');
        // The else-branch is a full Expression, so `a ? b : c ? d : e` nests to the right.
        Expression();
        _fs->SetJump(jmp, _fs->PC());
        _fs->MarkTarget();
        return SQExp{};
    }
    default: return e;
    }
}

SQOpcode SQCompiler::CompoundOp(SQInteger tok) {
    switch (tok) {
    case TK_PLUSEQ: return OP_ADD;
    case TK_MINUSEQ: return OP_SUB;
    case TK_MULEQ: return OP_MUL;
    case TK_DIVEQ: return OP_DIV;
    // Callers pass only compound tokens here, so OP_MOD is reached only for TK_MODEQ.
    default: return OP_MOD;
    }
}

void SQCompiler::Assign(SQExp& e, SQInteger op) {
    // A parenthesized expression, a literal or a call is a Value and cannot be a target; `this` is
    // rejected even though it is local 0.
    if (e.kind == SQExpKind::Value || e.isThis) Error("can't assign expression");
    if (op == TK_NEWSLOT) {
        switch (e.kind) {
        case SQExpKind::Local:
        // Error does not return, so there is no fallthrough into Env.
        case SQExpKind::Outer: Error("can't 'create' a local slot");
        case SQExpKind::Env:
            // A free name with `<-` creates the slot in `this` (local 0), keyed by the name's
            // literal.
            _fs->Emit(OP_GETLOCAL, 0);
            _fs->Emit(OP_LOADK, e.index);
            break;
        // A FieldK already has its object pushed; a Field already has object and key, so only the
        // value is still missing.
        case SQExpKind::FieldK: _fs->Emit(OP_LOADK, e.index); break;
        default: break;
        }
        Expression();
        _fs->Emit(OP_NEWSLOT);
        return;
    }
    bool compound = op != '=';
    switch (e.kind) {
    case SQExpKind::Local:
        if (compound) {
            Expression();
            // A compound update of a plain local leaves the right side on the stack and lets one
            // instruction combine it with the local in place.
            _fs->Emit(OP_LOCALARITH, 0, CompoundOp(op), e.index);
            break;
        }
        [[fallthrough]];
    case SQExpKind::Outer:
    case SQExpKind::Env: {
        SQOpcode get = e.kind == SQExpKind::Local ? OP_GETLOCAL : (e.kind == SQExpKind::Outer ? OP_GETOUTER : OP_GETENV);
        SQOpcode set = e.kind == SQExpKind::Local ? OP_SETLOCAL : (e.kind == SQExpKind::Outer ? OP_SETOUTER : OP_SETENV);
        // Only a compound operator reads the old value first, e.g. `x -= 2` emits get x, 2,
        // OP_SUB, then the store.
        if (compound) _fs->Emit(get, e.index);
        Expression();
        if (compound) _fs->Emit(CompoundOp(op));
        _fs->Emit(set, e.index);
        break;
    }
    case SQExpKind::FieldK:
    case SQExpKind::Field:
        // Loading the key makes a FieldK look like a Field: object and key on the stack.
        if (e.kind == SQExpKind::FieldK) _fs->Emit(OP_LOADK, e.index);
        if (compound) {
            // For `t.x += 1` the stack goes t "x", then t "x" t "x", then OP_GET leaves t "x" old;
            // after 1 and OP_ADD, OP_SET stores t "x" sum.
            _fs->Emit(OP_DUP2);
            _fs->Emit(OP_GET);
        }
        Expression();
        if (compound) _fs->Emit(CompoundOp(op));
        _fs->Emit(OP_SET);
        break;
    default: break;
    }
}

SQExp SQCompiler::LogicalOr() {
    SQExp e = LogicalAnd();
    while (_lex._token == TK_OR) {
        Lex();
        // The left operand must be on the stack before the jump, which acts on that value.
        Discharge(e);
        SQInteger j = _fs->EmitJump(OP_OR);
        SQExp r = LogicalAnd();
        Discharge(r);
        // The jump lands after the right operand, so whenever OP_OR jumps, the right operand is
        // skipped.
        _fs->SetJump(j, _fs->PC());
        _fs->MarkTarget();
        // The combined result is a plain value; `a || b = 1` then fails in Assign.
        e = SQExp{};
    }
    return e;
}

// A chain of && is parsed in a loop, as one of || is: however long, it is no nesting.
SQExp SQCompiler::LogicalAnd() {
    SQExp e = InOperand();
    while (_lex._token == TK_AND) {
        Lex();
        Discharge(e);
        SQInteger j = _fs->EmitJump(OP_AND);
        SQExp r = InOperand();
        Discharge(r);
        _fs->SetJump(j, _fs->PC());
        _fs->MarkTarget();
        e = SQExp{};
    }
    return e;
}

SQExp SQCompiler::InOperand() {
    // `in` binds looser than every binary operator and tighter than &&; a chain is
    // left-associative, so `a in b in c` tests (a in b) in c.
    SQExp e = Binary(0);
    while (_lex._token == TK_IN) {
        Lex();
        Discharge(e);
        SQExp r = Binary(0);
        Discharge(r);
        _fs->Emit(OP_IN);
        e = SQExp{};
    }
    return e;
}

SQOpcode SQCompiler::BinaryOp(SQInteger tok, int& level) {
    struct Operator {
        SQInteger tok;
        SQOpcode op;
        int level;
    };
    // A higher level binds tighter: `a | b & c` groups as a | (b & c), since | is 0 and & is 2.
    static constexpr Operator kOperators[] = {
        {'|', OP_BITOR, 0},      {'^', OP_BITXOR, 1},         {'&', OP_BITAND, 2},
        {TK_EQ, OP_EQ, 3},       {TK_NE, OP_NE, 3},           {TK_3WAYSCMP, OP_CMP3, 3},
        {'<', OP_LT, 4},         {'>', OP_GT, 4},             {TK_LE, OP_LE, 4},
        {TK_GE, OP_GE, 4},       {TK_INSTANCEOF, OP_INSTANCEOF, 4},
        {TK_SHIFTL, OP_SHL, 5},  {TK_SHIFTR, OP_SHR, 5},      {TK_USHIFTR, OP_USHR, 5},
        {'+', OP_ADD, 6},        {'-', OP_SUB, 6},
        {'*', OP_MUL, 7},        {'/', OP_DIV, 7},            {'%', OP_MOD, 7},
    };
    for (const Operator& o : kOperators) {
        if (o.tok == tok) {
            level = o.level;
            return o.op;
        }
    }
    // 255 is the sentinel for a token that is no binary operator; Binary stops there.
    return (SQOpcode)255;
}

// Precedence climbing: one frame per operand instead of one per precedence level, so that
// nested parentheses cost little of the compiler's stack.
SQExp SQCompiler::Binary(int minLevel) {
    SQExp e = Unary();
    for (;;) {
        int level = 0;
        SQOpcode op = BinaryOp(_lex._token, level);
        // An operator looser than the level this call was asked to handle belongs to a caller
        // further up.
        if (op == (SQOpcode)255 || level < minLevel) return e;
        Lex();
        // A plain local on the left is read when the operator runs, after the right operand:
        // `j + (j = 5)` is 10, as in the reference interpreter, whose operands are registers.
        if (e.kind == SQExpKind::Local && e.index <= 0xFFFF && SQFuncState::IsFoldable(op)) {
            SQExp r = Binary(level + 1);
            Discharge(r);
            _fs->EmitBinaryOnLocal(op, e.index);
            e = SQExp{};
            continue;
        }
        Discharge(e);
        // The right operand takes only operators of a higher level, so equal levels associate
        // left: in `1 - 2 - 3` the inner call stops at the second '-', giving (1 - 2) - 3.
        SQExp r = Binary(level + 1);
        Discharge(r);
        _fs->EmitBinary(op);
        e = SQExp{};
    }
}

SQExp SQCompiler::Unary() {
    switch (_lex._token) {
    case '-': {
        Lex();
        // A minus directly before a numeric literal is folded into one negative constant instead
        // of OP_UNM.
        if (_lex._token == TK_INTEGER || _lex._token == TK_FLOAT) {
            if (_lex._token == TK_INTEGER) {
                _fs->Emit(OP_LOADINT, (SQInteger)(0u - (uint32_t)_lex._nvalue));
            } else {
                EmitConstant(SQObjectPtr(-_lex._fvalue));
            }
            Lex();
            // Postfix operators then apply to the negative constant rather than to the literal
            // before negation.
            return Postfix(SQExp{});
        }
        // The operand is parsed through Unary again, so `- - x` and `!~x` nest, each as one
        // guarded level.
        UnaryOperand();
        _fs->Emit(OP_UNM);
        return SQExp{};
    }
    case '!':
        Lex();
        UnaryOperand();
        _fs->Emit(OP_NOT);
        return SQExp{};
    case '~':
        Lex();
        UnaryOperand();
        _fs->Emit(OP_BITNOT);
        return SQExp{};
    case TK_TYPEOF:
        Lex();
        UnaryOperand();
        _fs->Emit(OP_TYPEOF);
        return SQExp{};
    case TK_CLONE:
        Lex();
        UnaryOperand();
        _fs->Emit(OP_CLONE);
        return SQExp{};
    case TK_RESUME:
        Lex();
        UnaryOperand();
        _fs->Emit(OP_RESUME);
        return SQExp{};
    case TK_PLUSPLUS:
    case TK_MINUSMINUS: {
        SQInteger delta = _lex._token == TK_PLUSPLUS ? 1 : -1;
        Lex();
        // The operand is itself a unary expression, so `++ ++k` nests; a Value operand such as
        // `++(k)` fails in Increment.
        NestingGuard guard(this);
        SQExp e = Unary();
        // `++k` of a plain local stands for the local itself, so that `++k + ++k` reads it
        // twice after both increments.
        if (e.kind == SQExpKind::Local && !e.isThis) {
            _fs->Emit(OP_INCLOCAL, delta, 2, e.index);
            return e;
        }
        // Every other target takes the prefix form (a = 0), and the result is a plain value.
        Increment(e, delta, false);
        return SQExp{};
    }
    case TK_DELETE: {
        Lex();
        // The operand is a postfix expression only, so `delete -x` fails to parse as a delete
        // target.
        SQExp e = PrefixedExpr();
        if (e.kind == SQExpKind::Env) {
            // A free name is deleted from `this`, as `<-` creates it there.
            _fs->Emit(OP_GETLOCAL, 0);
            _fs->Emit(OP_LOADK, e.index);
        } else if (e.kind == SQExpKind::FieldK) {
            _fs->Emit(OP_LOADK, e.index);
        } else if (e.kind != SQExpKind::Field) {
            Error("can't delete an expression");
        }
        _fs->Emit(OP_DELETE);
        return SQExp{};
    }
    default: return PrefixedExpr();
    }
}

void SQCompiler::UnaryOperand() {
    NestingGuard guard(this);
    SQExp e = Unary();
    Discharge(e);
}

void SQCompiler::Increment(SQExp& e, SQInteger delta, bool postfix) {
    // The a operand selects the form: 0 for prefix, 1 for postfix; Unary uses 2 for the prefix
    // form that keeps a local as a reference.
    SQInteger a = postfix ? 1 : 0;
    switch (e.kind) {
    case SQExpKind::Local:
        if (e.isThis) Error("can't increment 'this'");
        _fs->Emit(OP_INCLOCAL, delta, a, e.index);
        break;
    case SQExpKind::Outer: _fs->Emit(OP_INCOUTER, delta, a, e.index); break;
    case SQExpKind::Env:
        // A free name's literal index must fit in 0xFFFF for OP_INCENV.
        if (e.index > 0xFFFF) Error("too many literals");
        _fs->Emit(OP_INCENV, delta, a, e.index);
        break;
    case SQExpKind::FieldK:
        _fs->Emit(OP_LOADK, e.index);
        // Object and key are on the stack as for a Field, so both field kinds end in one
        // OP_INCFIELD.
        _fs->Emit(OP_INCFIELD, delta, a);
        break;
    case SQExpKind::Field: _fs->Emit(OP_INCFIELD, delta, a); break;
    default: Error("can't '++' or '--' an expression");
    }
}

void SQCompiler::Discharge(SQExp& e) {
    switch (e.kind) {
    case SQExpKind::Local: _fs->Emit(OP_GETLOCAL, e.index); break;
    case SQExpKind::Outer: _fs->Emit(OP_GETOUTER, e.index); break;
    case SQExpKind::Env: _fs->Emit(OP_GETENV, e.index); break;
    // OP_GET takes the object and key pushed when the Field was formed.
    case SQExpKind::Field: _fs->Emit(OP_GET); break;
    case SQExpKind::FieldK: _fs->Emit(OP_GETK, e.index); break;
    case SQExpKind::Value: break;
    }
    // Resetting to Value makes a second Discharge of the same SQExp emit nothing.
    e = SQExp{};
}

SQExp SQCompiler::ResolveName(const SQObjectPtr& name) {
    SQExp e;
    SQString* s = _string(name);
    // Names resolve as local first, then outer of an enclosing function, and otherwise as a free
    // name carried by its literal index.
    SQInteger slot = _fs->FindLocal(s);
    if (slot >= 0) {
        e.kind = SQExpKind::Local;
        e.index = slot;
        return e;
    }
    SQInteger outer = _fs->FindOuter(s);
    if (outer >= 0) {
        e.kind = SQExpKind::Outer;
        e.index = outer;
        return e;
    }
    e.kind = SQExpKind::Env;
    e.index = Literal(name);
    return e;
}

SQExp SQCompiler::PrefixedExpr() {
    SQExp e = Factor();
    return Postfix(e);
}

SQExp SQCompiler::Postfix(SQExp e) {
    for (;;) {
        switch (_lex._token) {
        case '.': {
            Lex();
            // fromBase survives the member access, so `base.f()` still makes a base call.
            bool fromBase = e.fromBase;
            Discharge(e);
            SQObjectPtr name = ExpectIdentifier();
            e.kind = SQExpKind::FieldK;
            e.index = Literal(name);
            e.fromBase = fromBase;
            break;
        }
        case '[': {
            // A '[' on a new line is not an index: the expression ends and the bracket starts the
            // next one, e.g. an array literal.
            if (_lex._lasttokenline != _lex._currentline) return e;
            Lex();
            bool fromBase = e.fromBase;
            Discharge(e);
            Expression();
            Expect(']');
            e.kind = SQExpKind::Field;
            e.fromBase = fromBase;
            break;
        }
        case '(': {
            Lex();
            switch (e.kind) {
            case SQExpKind::FieldK:
                if (e.fromBase) {
                    // A call through `base` loads the key and uses the general prepare with its
                    // base flag set, instead of OP_PREPCALLK.
                    _fs->Emit(OP_LOADK, e.index);
                    _fs->Emit(OP_PREPCALL, 0, 1);
                } else {
                    _fs->Emit(OP_PREPCALLK, e.index);
                }
                break;
            case SQExpKind::Field: _fs->Emit(OP_PREPCALL, 0, e.fromBase ? 1 : 0); break;
            case SQExpKind::Env: _fs->Emit(OP_PREPCALLENV, e.index); break;
            default:
                // Any other callee is pushed as a value with `this` (local 0) as the receiver.
                Discharge(e);
                _fs->Emit(OP_GETLOCAL, 0);
                break;
            }
            SQInteger nargs = 0;
            while (_lex._token != ')') {
                Expression();
                ++nargs;
                // Commas between arguments are optional.
                if (_lex._token == ',') {
                    Lex();
                    // A trailing comma before ')' is refused, even though commas between arguments
                    // may be left out.
                    if (_lex._token == ')') Error("expression expected, found ')'");
                }
            }
            Lex();
            // nargs counts only the written arguments, not the receiver pushed before them.
            _fs->Emit(OP_CALL, nargs);
            e = SQExp{};
            break;
        }
        case TK_PLUSPLUS:
        case TK_MINUSMINUS: {
            // As with '[', a '++' or '--' on a new line belongs to the next statement, not this
            // operand.
            if (_lex._lasttokenline != _lex._currentline) return e;
            SQInteger delta = _lex._token == TK_PLUSPLUS ? 1 : -1;
            Lex();
            Increment(e, delta, true);
            e = SQExp{};
            break;
        }
        default: return e;
        }
    }
}

SQExp SQCompiler::Factor() {
    SQExp e;
    switch (_lex._token) {
    case TK_STRING_LITERAL:
        _fs->Emit(OP_LOADK, StringLiteral(_lex._svalue));
        Lex();
        return e;
    case TK_INTEGER:
        _fs->Emit(OP_LOADINT, _lex._nvalue);
        Lex();
        return e;
    case TK_FLOAT:
        EmitConstant(SQObjectPtr(_lex._fvalue));
        Lex();
        return e;
    case TK_TRUE:
    case TK_FALSE:
        _fs->Emit(OP_LOADBOOL, _lex._token == TK_TRUE ? 1 : 0);
        Lex();
        return e;
    case TK_NULL:
        _fs->Emit(OP_LOADNULL);
        Lex();
        return e;
    case TK___LINE__:
        // __LINE__ is the line of the token that follows it, since the lexer has already advanced.
        _fs->Emit(OP_LOADINT, _lex._currentline);
        Lex();
        return e;
    case TK___FILE__:
        _fs->Emit(OP_LOADK, Literal(_sourcename));
        Lex();
        return e;
    case TK_THIS:
        Lex();
        e.kind = SQExpKind::Local;
        e.index = 0;
        e.isThis = true;
        return e;
    case TK_BASE:
        Lex();
        // `base` is pushed as a plain value; only fromBase records it, for the member access or
        // call that follows.
        _fs->Emit(OP_GETBASE);
        e.fromBase = true;
        return e;
    case TK_IDENTIFIER:
    case TK_CONSTRUCTOR: {
        SQObjectPtr name = ExpectIdentifier();
        // A constant is used only when no local or outer of the same name shadows it.
        if (_fs->FindLocal(_string(name)) < 0 && _fs->FindOuter(_string(name)) < 0) {
            SQObjectPtr constant;
            if (ConstTable()->Get(name, constant)) {
                // `Name.member` on a table constant, as an enum gives, is resolved at compile
                // time; an unknown member is a compile error.
                if (constant._type == OT_TABLE && _lex._token == '.') {
                    Lex();
                    SQObjectPtr member = ExpectIdentifier();
                    SQObjectPtr value;
                    if (!_table(constant)->Get(member, value)) {
                        Error(std::string("invalid constant [") + _string(name)->_val + "." + _string(member)->_val + "]");
                    }
                    EmitConstant(value);
                } else {
                    EmitConstant(constant);
                }
                return e;
            }
        }
        return ResolveName(name);
    }
    case TK_DOUBLE_COLON: {
        Lex();
        _fs->Emit(OP_GETROOT);
        SQObjectPtr name = ExpectIdentifier();
        e.kind = SQExpKind::FieldK;
        e.index = Literal(name);
        return e;
    }
    case '(':
        Lex();
        CommaExpr();
        Expect(')');
        // A parenthesized expression comes back as a Value, so `(a) = 1` is refused in Assign.
        return e;
    case '[': {
        Lex();
        // Elements go into the array a chunk at a time, so that a literal of any length
        // needs a bounded stack.
        constexpr SQInteger kChunk = 64;
        SQInteger pending = 0;
        bool made = false;
        while (_lex._token != ']') {
            Expression();
            if (++pending == kChunk) {
                // With 130 elements this emits chunks of 64 (flag 0, then 1) and a last one of 2
                // (flag 1); with exactly 64 no extra chunk follows.
                _fs->Emit(OP_NEWARRAY, pending, made ? 1 : 0);
                made = true;
                pending = 0;
            }
            // Commas between elements are optional.
            if (_lex._token == ',') Lex();
        }
        Lex();
        // An empty literal `[]` still emits one OP_NEWARRAY with no elements.
        if (!made || pending > 0) _fs->Emit(OP_NEWARRAY, pending, made ? 1 : 0);
        return e;
    }
    case '{':
        Lex();
        _fs->Emit(OP_NEWTABLE);
        TableBody('}');
        return e;
    case TK_FUNCTION: {
        Lex();
        bool boundEnv = false;
        if (_lex._token == '[') {
            Lex();
            Expression();
            Expect(']');
            // The bound environment is pushed before FunctionBody evaluates any default values.
            boundEnv = true;
        }
        FunctionBody(SQObjectPtr(), false, boundEnv);
        return e;
    }
    case '@': {
        Lex();
        FunctionBody(SQObjectPtr(), true);
        return e;
    }
    case TK_CLASS:
        Lex();
        ClassExpression();
        return e;
    default: Error("expression expected");
    }
}

void SQCompiler::TableBody(SQInteger terminator) {
    while (_lex._token != terminator) {
        if (_lex._token == TK_FUNCTION) {
            Lex();
            SQObjectPtr name = ExpectIdentifier();
            // Each entry pushes key then value, and OP_NEWSLOTKEEP adds them to the table the
            // caller pushed.
            _fs->Emit(OP_LOADK, Literal(name));
            FunctionBody(name, false);
        } else if (_lex._token == '[') {
            Lex();
            CommaExpr();
            Expect(']');
            Expect('=');
            Expression();
        } else if (_lex._token == TK_STRING_LITERAL) {
            _fs->Emit(OP_LOADK, StringLiteral(_lex._svalue));
            Lex();
            Expect(':');
            Expression();
        } else {
            SQObjectPtr name = ExpectIdentifier();
            _fs->Emit(OP_LOADK, Literal(name));
            Expect('=');
            Expression();
        }
        _fs->Emit(OP_NEWSLOTKEEP);
        if (_lex._token == ',') Lex();
    }
    // Consumes the terminator; a missing one fails where ExpectIdentifier or Expect meets the
    // wrong token.
    Lex();
}

void SQCompiler::ClassExpression() {
    SQInteger flags = 0;
    if (_lex._token == TK_EXTENDS) {
        Lex();
        Expression();
        // Bit 1 of flags: a base class was pushed; bit 2: a table of class attributes was pushed
        // after it.
        flags |= 1;
    }
    if (_lex._token == TK_ATTR_OPEN) {
        Lex();
        _fs->Emit(OP_NEWTABLE);
        TableBody(TK_ATTR_CLOSE);
        flags |= 2;
    }
    Expect('{');
    _fs->Emit(OP_NEWCLASS, 0, flags);
    while (_lex._token != '}') {
        if (_lex._token == TK_ATTR_OPEN) {
            Lex();
            _fs->Emit(OP_NEWTABLE);
            TableBody(TK_ATTR_CLOSE);
        } else {
            // Every member pushes an attributes slot, null when there is none, so OP_NEWMEMBER
            // always finds attributes, key and value.
            _fs->Emit(OP_LOADNULL);
        }
        bool isStatic = false;
        if (_lex._token == TK_STATIC) {
            isStatic = true;
            Lex();
        }
        switch (_lex._token) {
        case TK_FUNCTION: {
            Lex();
            SQObjectPtr name = ExpectIdentifier();
            _fs->Emit(OP_LOADK, Literal(name));
            FunctionBody(name, false);
            break;
        }
        case TK_CONSTRUCTOR: {
            Lex();
            // The constructor is stored as an ordinary member named "constructor".
            SQObjectPtr name(_ss->String("constructor"));
            _fs->Emit(OP_LOADK, Literal(name));
            FunctionBody(name, false);
            break;
        }
        case '[':
            Lex();
            CommaExpr();
            Expect(']');
            Expect('=');
            Expression();
            break;
        default: {
            SQObjectPtr name = ExpectIdentifier();
            _fs->Emit(OP_LOADK, Literal(name));
            Expect('=');
            Expression();
            break;
        }
        }
        _fs->Emit(OP_NEWMEMBER, 0, isStatic ? 1 : 0);
        // Members may be separated by ';' or ',' or by nothing.
        if (_lex._token == ';' || _lex._token == ',') Lex();
    }
    Lex();
}

void SQCompiler::FunctionBody(const SQObjectPtr& name, bool lambda, bool boundEnv) {
    NestingGuard guard(this);
    // The declaration line is the line of '(' when FunctionBody starts.
    SQInteger declarationLine = _lex._currentline;
    Expect('(');
    auto child = std::make_unique<SQFuncState>(_ss, _fs);
    SQFuncState* parent = _fs;
    SQFunctionProto* proto = child->_proto;
    proto->_declarationLine = declarationLine;
    proto->_name = name;
    proto->_sourcename = _sourcename;
    SQObjectPtr thisName(_ss->String("this"));
    // `this` is always local 0 and the first entry of _parameters, which is what OP_GETLOCAL 0
    // elsewhere relies on.
    child->PushLocal(thisName);
    proto->_parameters.push_back(thisName);
    SQInteger ndefaults = 0;
    while (_lex._token != ')') {
        if (_lex._token == TK_VARPARAMS) {
            if (ndefaults > 0) Error("function with default parameters cannot have variable number of parameters");
            proto->_varparams = true;
            Lex();
            if (_lex._token != ')') Error("expected ')'");
            break;
        }
        SQObjectPtr param = ExpectIdentifier();
        child->PushLocal(param);
        proto->_parameters.push_back(param);
        if (_lex._token == '=') {
            Lex();
            // _fs is still the parent here, so the default is compiled into the enclosing
            // function's code.
            Expression();
            if (++ndefaults > 0xFFFF) Error("too many default parameters");
        } else if (ndefaults > 0) {
            Error("expected '='");
        }
        if (_lex._token == ',') {
            Lex();
        } else if (_lex._token != ')') {
            Error("expected ')' or ','");
        }
    }
    Lex();
    proto->_ndefaults = ndefaults;
    // vargv follows all named parameters as one more local.
    if (proto->_varparams) child->PushLocal(SQObjectPtr(_ss->String("vargv")));
    std::vector<SQBreakableBlock> savedBlocks;
    // The enclosing function's loops are hidden while the body compiles, so a break or continue
    // inside cannot target them; the swap back restores them.
    savedBlocks.swap(_blocks);
    _fs = child.get();
    child->SetLine(_lex._currentline);
    if (lambda) {
        Expression();
        // A lambda returns its single expression's value; a function body ends in a return with no
        // value.
        _fs->Emit(OP_RETURN, 0, 1);
    } else {
        if (_lex._token != '{') Error("expected '{'");
        BodyStatement();
        _fs->Emit(OP_RETURN, 0, 0);
    }
    _fs = parent;
    savedBlocks.swap(_blocks);
    SQFunctionProto* done = child->Finish();
    // The index is taken before AddFunction, so it is the position the new prototype gets in the
    // parent's list.
    SQInteger index = (SQInteger)parent->_proto->_functions.size();
    parent->AddFunction(done);
    parent->Emit(OP_CLOSURE, index, boundEnv ? 1 : 0, ndefaults);
}
