/*
 * Compiles statements into bytecode for the current function state `_fs`, with Statement choosing
 * a parser from the current token. Loops and switch push an SQBreakableBlock that records the
 * local and trap counts; break and continue emit jumps that are patched when the block ends. While
 * and for loops compile their condition, cut it out and append it again after the body, so each
 * iteration runs one conditional jump. Scopes opened with BeginScope are closed by EndScope, which
 * pops their locals. Enum and const declarations emit no code: they fill the constant table at
 * compile time.
 */
#include "squirrel/sqcompiler_local.h"

#include "squirrel/sqstate.h"
#include "squirrel/sqstring.h"
#include "squirrel/sqtable.h"
#include "squirrel/sqvm.h"

// Statements that hold statements are a level of nesting each; the others nest no deeper than
// their expressions, which count for themselves.
bool SQCompiler::HoldsStatements(SQInteger tok) {
    switch (tok) {
    case '{':
    case TK_IF:
    case TK_WHILE:
    case TK_DO:
    case TK_FOR:
    case TK_FOREACH:
    case TK_SWITCH:
    case TK_TRY: return true;
    default: return false;
    }
}

void SQCompiler::Statement() {
    // A nesting level is counted only for tokens that HoldsStatements accepts.
    NestingGuard guard(this, HoldsStatements(_lex._token));
    _fs->SetLine(_lex._currentline);
    // A block emits no OP_LINE of its own: each statement inside emits one, and BlockBody emits
    // one for an empty block.
    if (_lineinfo && _lex._token != '{') _fs->Emit(OP_LINE, _lex._currentline);
    switch (_lex._token) {
    case ';': Lex(); break;
    case TK_IF: IfStatement(); break;
    case TK_WHILE: WhileStatement(); break;
    case TK_DO: DoWhileStatement(); break;
    case TK_FOR: ForStatement(); break;
    case TK_FOREACH: ForEachStatement(); break;
    case TK_SWITCH: SwitchStatement(); break;
    case TK_LOCAL: LocalDeclStatement(); break;
    case TK_RETURN:
    case TK_YIELD: ReturnStatement(); break;
    case TK_BREAK: BreakContinue(true); break;
    case TK_CONTINUE: BreakContinue(false); break;
    case TK_FUNCTION: FunctionStatement(); break;
    case TK_CLASS: ClassStatement(); break;
    case TK_ENUM: EnumStatement(); break;
    case TK_CONST: ConstStatement(); break;
    case '{': {
        Lex();
        BlockBody();
        break;
    }
    case TK_TRY: TryCatchStatement(); break;
    case TK_THROW:
        Lex();
        CommaExpr();
        _fs->Emit(OP_THROW);
        OptionalSemicolon();
        break;
    default: {
        CommaExpr();
        // An expression statement's value is discarded.
        _fs->EmitPop(1);
        OptionalSemicolon();
        break;
    }
    }
}

void SQCompiler::BodyStatement() {
    // A braced body is parsed here without Statement's NestingGuard, so a loop's block does not
    // add a second level on top of the loop itself.
    if (_lex._token != '{') {
        Statement();
        return;
    }
    _fs->SetLine(_lex._currentline);
    Lex();
    BlockBody();
}

void SQCompiler::BlockBody() {
    SQInteger scope = BeginScope();
    // An empty block still reports its line, so that every loop iteration makes a line event.
    if (_lineinfo && _lex._token == '}') _fs->Emit(OP_LINE, _lex._currentline);
    while (_lex._token != '}') {
        if (_lex._token == TK_EOF) Error("expression expected");
        Statement();
        // A statement that ended on '}' or ';' needs no separator; otherwise OptionalSemicolon
        // decides whether the next token may follow.
        if (_lex._prevtoken != '}' && _lex._prevtoken != ';') OptionalSemicolon();
    }
    // Consumes the closing '}' before the block's locals are popped.
    Lex();
    EndScope(scope);
}

void SQCompiler::EndScope(SQInteger scope) {
    // n is the number of locals declared since BeginScope returned `scope`.
    SQInteger n = _fs->LocalCount() - scope;
    if (n <= 0) return;
    // OP_CLOSE is emitted only when a closure captured one of these locals, before their slots are
    // popped.
    if (_fs->AnyCapturedFrom(scope)) _fs->Emit(OP_CLOSE, scope);
    _fs->PopLocals(n);
    _fs->Emit(OP_POP, n);
}

// An `else if` chain is parsed in this loop rather than by recursion: it nests no deeper than
// one `if`, however many branches generated dispatch code gives it.
void SQCompiler::IfStatement() {
    // Holds the jump at the end of each taken branch; all of them are patched at the loop's end to
    // the point after the whole chain.
    std::vector<SQInteger> exits;
    for (;;) {
        Lex();
        Expect('(');
        CommaExpr();
        Expect(')');
        // When the condition is false, this jump skips the branch; it is patched to the next
        // `else` or to the end.
        SQInteger jz = _fs->EmitJumpIfFalse();
        ScopedStatement();
        if (_lex._token != TK_ELSE) {
            _fs->SetJump(jz, _fs->PC());
            break;
        }
        // Emitted only when an `else` follows, so the branch just compiled jumps over the rest of
        // the chain.
        exits.push_back(_fs->EmitJump(OP_JMP));
        _fs->SetJump(jz, _fs->PC());
        _fs->MarkTarget();
        // Consumes `else`; if an `if` follows, the Lex at the top of the loop consumes it.
        Lex();
        if (_lex._token != TK_IF) {
            ScopedStatement();
            break;
        }
        // The `if` after `else` is a statement of its own, with its line.
        _fs->SetLine(_lex._currentline);
        if (_lineinfo) _fs->Emit(OP_LINE, _lex._currentline);
    }
    for (SQInteger jmp : exits) _fs->SetJump(jmp, _fs->PC());
    _fs->MarkTarget();
}

void SQCompiler::ScopedStatement() {
    // The scope pops any local declared by a single statement body, as in `if (x) local a = 1;`.
    SQInteger scope = BeginScope();
    BodyStatement();
    if (_lex._prevtoken != '}' && _lex._prevtoken != ';') OptionalSemicolon();
    EndScope(scope);
}

void SQCompiler::BeginLoop(bool isLoop) {
    // Records the local and trap counts, so break and continue can pop back to these levels.
    _blocks.push_back({isLoop, _fs->LocalCount(), _fs->_traps, {}, {}});
}

void SQCompiler::EndLoop(SQInteger continueTarget, SQInteger breakTarget) {
    SQBreakableBlock& b = _blocks.back();
    for (SQInteger pc : b.breaks) _fs->SetJump(pc, breakTarget);
    for (SQInteger pc : b.continues) _fs->SetJump(pc, continueTarget);
    _blocks.pop_back();
    _fs->MarkTarget();
}

// Removes the code from `start` to the end and returns it, so it can be appended again at another
// address.
std::vector<SQInstruction> SQCompiler::CutCode(SQInteger start) {
    auto& code = _fs->_proto->_code;
    std::vector<SQInstruction> cut(code.begin() + start, code.end());
    code.resize((size_t)start);
    return cut;
}

void SQCompiler::AppendCode(const std::vector<SQInstruction>& cut) {
    auto& code = _fs->_proto->_code;
    code.insert(code.end(), cut.begin(), cut.end());
}

void SQCompiler::WhileStatement() {
    Lex();
    Expect('(');
    _fs->MarkTarget();
    SQInteger start = _fs->PC();
    CommaExpr();
    Expect(')');
    // `jump` is the conditional jump's offset from the start of the condition, so it can be found
    // after the code moves: a condition starting at pc 10 with its jump at 13 gives 3, and
    // appended at pc 40 it is patched at 43.
    SQInteger jump = _fs->EmitJumpIfTrue() - start;
    std::vector<SQInstruction> condition = CutCode(start);
    // The resulting layout is: jmp to the condition; body; condition; jump to body while it is
    // true.
    SQInteger entry = _fs->EmitJump(OP_JMP);
    SQInteger body = _fs->PC();
    _fs->MarkTarget();
    BeginLoop(true);
    ScopedStatement();
    SQInteger cond = _fs->PC();
    _fs->MarkTarget();
    _fs->SetJump(entry, cond);
    AppendCode(condition);
    _fs->SetJump(cond + jump, body);
    // continue goes to the condition and break to the code after it.
    EndLoop(cond, _fs->PC());
}

void SQCompiler::DoWhileStatement() {
    Lex();
    SQInteger top = _fs->PC();
    _fs->MarkTarget();
    BeginLoop(true);
    ScopedStatement();
    Expect(TK_WHILE);
    SQInteger cond = _fs->PC();
    _fs->MarkTarget();
    Expect('(');
    CommaExpr();
    Expect(')');
    // Jumps back to the body's start while the condition holds; continue goes to `cond`, where the
    // test is evaluated.
    _fs->EmitJumpBack(OP_JNZ, top);
    EndLoop(cond, _fs->PC());
}

void SQCompiler::ForStatement() {
    Lex();
    // The scope covers locals declared in the initializer, so they are popped after the loop.
    SQInteger scope = BeginScope();
    Expect('(');
    if (_lex._token == TK_LOCAL) {
        // Passing false leaves the ';' unconsumed, since the header expects it next.
        LocalDeclStatement(false);
    } else if (_lex._token != ';') {
        CommaExpr();
        _fs->EmitPop(1);
    }
    Expect(';');
    std::vector<SQInstruction> condition;
    // `jump` stays -1 when the condition is omitted; the loop then ends only through break, with
    // an unconditional jump back.
    SQInteger jump = -1;
    if (_lex._token != ';') {
        _fs->MarkTarget();
        SQInteger start = _fs->PC();
        CommaExpr();
        jump = _fs->EmitJumpIfTrue() - start;
        condition = CutCode(start);
    }
    Expect(';');
    std::vector<SQInstruction> increment;
    if (_lex._token != ')') {
        _fs->MarkTarget();
        SQInteger start = _fs->PC();
        CommaExpr();
        _fs->EmitPop(1);
        increment = CutCode(start);
    }
    Expect(')');
    // `i++` with a test of `i` against a constant: test once on entry, then step and test
    // in one instruction at the bottom.
    bool counting = condition.size() == 1 && condition[0].op == OP_JCMPLK && increment.size() == 1 &&
                    increment[0].op == OP_INCLOCAL && increment[0].a == 2 && increment[0].c == condition[0].c &&
                    (increment[0].arg == 1 || increment[0].arg == -1);
    // In the counting form the entry test is the condition with kJumpWhenTrue flipped, so the loop
    // is skipped when the condition already fails; entry is patched to the point after the loop.
    SQInteger entry = counting ? _fs->Emit(OP_JCMPLK, condition[0].arg, condition[0].a ^ kJumpWhenTrue, condition[0].c)
                               : _fs->EmitJump(OP_JMP);
    SQInteger body = _fs->PC();
    _fs->MarkTarget();
    BeginLoop(true);
    ScopedStatement();
    // continue targets `cont`, before the increment or step, so a continued iteration still steps.
    SQInteger cont = _fs->PC();
    _fs->MarkTarget();
    if (counting) {
        // kStepDown is set when the step is -1; OP_STEPJCMPLK steps the local and jumps back to
        // the body while the test holds.
        SQInteger a = condition[0].a | (increment[0].arg < 0 ? kStepDown : 0);
        _fs->SetJump(_fs->Emit(OP_STEPJCMPLK, condition[0].arg, a, condition[0].c), body);
        _fs->SetJump(entry, _fs->PC());
    } else {
        // Without the counting form, the increment and then the condition are appended after the
        // body.
        AppendCode(increment);
        SQInteger cond = _fs->PC();
        _fs->MarkTarget();
        _fs->SetJump(entry, cond);
        if (jump >= 0) {
            AppendCode(condition);
            _fs->SetJump(cond + jump, body);
        } else {
            _fs->EmitJumpBack(OP_JMP, body);
        }
    }
    EndLoop(cont, _fs->PC());
    EndScope(scope);
}

void SQCompiler::ForEachStatement() {
    Lex();
    Expect('(');
    // With one name it is the value; with two, the first becomes the key.
    SQObjectPtr keyName, valName = ExpectIdentifier();
    if (_lex._token == ',') {
        Lex();
        keyName = valName;
        valName = ExpectIdentifier();
    }
    Expect(TK_IN);
    SQInteger scope = BeginScope();
    CommaExpr();
    Expect(')');
    // The container is the value CommaExpr left on the stack; each OP_LOADNULL then gives the next
    // local (iterator, key, value) its slot, and an unnamed key still gets a slot.
    SQInteger container = _fs->PushLocal(SQObjectPtr(_ss->String("@container")));
    _fs->Emit(OP_LOADNULL);
    _fs->PushLocal(SQObjectPtr(_ss->String("@iterator")));
    _fs->Emit(OP_LOADNULL);
    _fs->PushLocal(keyName._type == OT_NULL ? SQObjectPtr(_ss->String("@key")) : keyName);
    _fs->Emit(OP_LOADNULL);
    _fs->PushLocal(valName);
    SQInteger top = _fs->PC();
    _fs->MarkTarget();
    // OP_FOREACH reads the container's slot; its jump, patched after the back jump, leaves the
    // loop, and continue goes to `top` to run it again.
    SQInteger loop = _fs->Emit(OP_FOREACH, 0, 0, container);
    BeginLoop(true);
    ScopedStatement();
    _fs->EmitJumpBack(OP_JMP, top);
    _fs->SetJump(loop, _fs->PC());
    EndLoop(top, _fs->PC());
    EndScope(scope);
}

void SQCompiler::SwitchStatement() {
    Lex();
    Expect('(');
    SQInteger scope = BeginScope();
    CommaExpr();
    Expect(')');
    // The switch value left on the stack becomes a hidden local, so each case test can reload it.
    SQInteger value = _fs->PushLocal(SQObjectPtr(_ss->String("@switch")));
    Expect('{');
    // false marks a block that is not a loop: break binds to it, but continue skips it in
    // EnclosingLoop.
    BeginLoop(false);
    // pendingTest is the last case's failing-test jump, patched to the next test;
    // pendingFallthrough is the jump at the end of the last body, patched to the next body.
    SQInteger pendingTest = -1, pendingFallthrough = -1;
    while (_lex._token == TK_CASE) {
        Lex();
        if (pendingTest >= 0) _fs->SetJump(pendingTest, _fs->PC());
        _fs->MarkTarget();
        _fs->Emit(OP_GETLOCAL, value);
        Expression();
        _fs->EmitBinary(OP_EQ);
        pendingTest = _fs->EmitJumpIfFalse();
        Expect(':');
        // The previous body falls through into this one, skipping this case's test.
        if (pendingFallthrough >= 0) _fs->SetJump(pendingFallthrough, _fs->PC());
        _fs->MarkTarget();
        CaseBody();
        pendingFallthrough = _fs->EmitJump(OP_JMP);
    }
    // A failed last test and the fall-through of the last body both go to `default`, or to the end
    // when there is none.
    if (pendingTest >= 0) _fs->SetJump(pendingTest, _fs->PC());
    if (pendingFallthrough >= 0) _fs->SetJump(pendingFallthrough, _fs->PC());
    _fs->MarkTarget();
    if (_lex._token == TK_DEFAULT) {
        Lex();
        Expect(':');
        CaseBody();
    }
    Expect('}');
    SQInteger end = _fs->PC();
    // Only breaks are patched here; a continue inside a switch was recorded on the enclosing loop.
    for (SQInteger pc : _blocks.back().breaks) _fs->SetJump(pc, end);
    _blocks.pop_back();
    _fs->MarkTarget();
    EndScope(scope);
}

void SQCompiler::CaseBody() {
    SQInteger scope = BeginScope();
    // A case body runs until the next case, default or closing brace, with no braces of its own.
    while (_lex._token != TK_CASE && _lex._token != TK_DEFAULT && _lex._token != '}') {
        if (_lex._token == TK_EOF) Error("expression expected");
        Statement();
        if (_lex._prevtoken != '}' && _lex._prevtoken != ';') OptionalSemicolon();
    }
    EndScope(scope);
}

SQBreakableBlock* SQCompiler::EnclosingLoop() {
    for (auto it = _blocks.rbegin(); it != _blocks.rend(); ++it) {
        if (it->isLoop) return &*it;
    }
    return nullptr;
}

void SQCompiler::BreakContinue(bool isBreak) {
    Lex();
    SQBreakableBlock* b = nullptr;
    if (isBreak) {
        // break binds to the innermost block of either kind, switch included.
        if (!_blocks.empty()) b = &_blocks.back();
        if (!b) Error("'break' has to be in a loop block");
    } else {
        b = EnclosingLoop();
        if (!b) Error("'continue' has to be in a loop block");
    }
    // The pops emitted before the jump must not change the stack depth seen by the code that
    // follows, so the depth is restored after it.
    SQInteger depth = _fs->Stack();
    SQInteger extra = _fs->LocalCount() - b->locals;
    // Pops the traps of try blocks entered since the block began.
    if (_fs->_traps > b->traps) _fs->Emit(OP_POPTRAP, _fs->_traps - b->traps);
    if (extra > 0) {
        // Closes captured values from the block's first local upward, then pops every local
        // declared since the block began.
        _fs->Emit(OP_CLOSE, b->locals);
        _fs->Emit(OP_POP, extra);
    }
    SQInteger jmp = _fs->EmitJump(OP_JMP);
    _fs->SetStack(depth);
    (isBreak ? b->breaks : b->continues).push_back(jmp);
    OptionalSemicolon();
}

void SQCompiler::ReturnStatement() {
    bool isYield = _lex._token == TK_YIELD;
    Lex();
    // Any yield makes the function a generator.
    if (isYield) _fs->_proto->_generator = true;
    if (!IsEndOfStatement()) {
        CommaExpr();
        // A call whose result is returned as is may reuse the frame (outside try blocks,
        // whose handlers must stay reachable).
        std::vector<SQInstruction>& code = _fs->_proto->_code;
        // For example, `return f(x)` outside any try ends in OP_CALL, which becomes OP_TAILCALL.
        if (!isYield && _fs->_traps == 0 && !code.empty() && code.back().op == OP_CALL) {
            code.back().op = OP_TAILCALL;
        }
        _fs->Emit(isYield ? OP_YIELD : OP_RETURN, 0, 1);
        // A return's value leaves the compile-time stack; after a yield its slot stays counted.
        if (!isYield) _fs->SetStack(_fs->Stack() - 1);
    } else {
        _fs->Emit(isYield ? OP_YIELD : OP_RETURN, 0, 0);
    }
    OptionalSemicolon();
}

void SQCompiler::LocalDeclStatement(bool endsStatement) {
    Lex();
    if (_lex._token == TK_FUNCTION) {
        Lex();
        // The name is declared after the body: inside it, the name is still the outer one
        // (a local wrapper of a global function calls that function).
        SQObjectPtr name = ExpectIdentifier();
        FunctionBody(name, false);
        _fs->PushLocal(name);
        return;
    }
    // Each name binds the slot of its initializer, or null, only after that value is compiled.
    for (;;) {
        SQObjectPtr name = ExpectIdentifier();
        if (_lex._token == '=') {
            Lex();
            Expression();
        } else {
            _fs->Emit(OP_LOADNULL);
        }
        _fs->PushLocal(name);
        if (_lex._token != ',') break;
        Lex();
    }
    // The for header passes false, since its ';' is expected there.
    if (endsStatement) OptionalSemicolon();
}

void SQCompiler::FunctionStatement() {
    Lex();
    SQObjectPtr name = ExpectIdentifier();
    // For `function a::b::c()`, `a` is resolved, each middle name is fetched with OP_GETK, and the
    // last name becomes the new slot's key.
    if (_lex._token == TK_DOUBLE_COLON) {
        SQExp e = ResolveName(name);
        Discharge(e);
        while (_lex._token == TK_DOUBLE_COLON) {
            Lex();
            name = ExpectIdentifier();
            if (_lex._token == TK_DOUBLE_COLON) _fs->Emit(OP_GETK, Literal(name));
        }
    } else {
        // A plain name is created as a slot of the object in stack slot 0.
        _fs->Emit(OP_GETLOCAL, 0);
    }
    _fs->Emit(OP_LOADK, Literal(name));
    FunctionBody(name, false);
    // OP_NEWSLOT stores the closure under the name in the object; the result is then popped.
    _fs->Emit(OP_NEWSLOT);
    _fs->EmitPop(1);
}

void SQCompiler::ClassStatement() {
    Lex();
    // Checked before ExpectIdentifier so the error names the class.
    if (_lex._token != TK_IDENTIFIER) Error("invalid class name");
    SQObjectPtr name = ExpectIdentifier();
    // Same path handling as FunctionStatement, with '.' as the separator.
    if (_lex._token == '.') {
        SQExp e = ResolveName(name);
        Discharge(e);
        while (_lex._token == '.') {
            Lex();
            name = ExpectIdentifier();
            if (_lex._token == '.') _fs->Emit(OP_GETK, Literal(name));
        }
    } else {
        _fs->Emit(OP_GETLOCAL, 0);
    }
    _fs->Emit(OP_LOADK, Literal(name));
    ClassExpression();
    _fs->Emit(OP_NEWSLOT);
    _fs->EmitPop(1);
}

SQObjectPtr SQCompiler::ConstantValue() {
    bool negative = false;
    // A leading '-' is accepted only before an integer or a float.
    if (_lex._token == '-') {
        negative = true;
        Lex();
    }
    SQObjectPtr v;
    switch (_lex._token) {
    case TK_INTEGER: v = SQObjectPtr(negative ? (SQInteger)(0u - (uint32_t)_lex._nvalue) : _lex._nvalue); break;
    case TK_FLOAT: v = SQObjectPtr(negative ? -_lex._fvalue : _lex._fvalue); break;
    case TK_STRING_LITERAL:
        if (negative) Error("scalar expected : integer,float");
        v = SQObjectPtr(_ss->String(_lex._svalue.data(), (SQInteger)_lex._svalue.size()));
        break;
    case TK_TRUE:
    case TK_FALSE:
        if (negative) Error("scalar expected : integer,float");
        v = SQObjectPtr::Bool(_lex._token == TK_TRUE);
        break;
    default: Error("scalar expected : integer,float or string");
    }
    Lex();
    return v;
}

void SQCompiler::EnumStatement() {
    Lex();
    SQObjectPtr name = ExpectIdentifier();
    SQObjectPtr table(SQTable::Create(_ss));
    Expect('{');
    // Members without a value count among themselves, whatever the others are given.
    SQInteger next = 0;
    while (_lex._token != '}') {
        SQObjectPtr key = ExpectIdentifier();
        SQObjectPtr value;
        if (_lex._token == '=') {
            Lex();
            value = ConstantValue();
        } else {
            value = SQObjectPtr(next++);
        }
        _table(table)->NewSlot(key, value);
        // The comma between members is optional.
        if (_lex._token == ',') Lex();
    }
    Lex();
    // The enum is a table stored under its name in the constant table.
    ConstTable()->NewSlot(name, table);
}

void SQCompiler::ConstStatement() {
    Lex();
    SQObjectPtr name = ExpectIdentifier();
    Expect('=');
    SQObjectPtr value = ConstantValue();
    OptionalSemicolon();
    // The name is added only after its value has been parsed.
    ConstTable()->NewSlot(name, value);
}

void SQCompiler::TryCatchStatement() {
    Lex();
    // The trap's jump is patched to the catch clause.
    SQInteger trap = _fs->EmitJump(OP_PUSHTRAP);
    // `_traps` counts open traps, so break, continue and return inside the body know a trap is
    // active.
    ++_fs->_traps;
    ScopedStatement();
    --_fs->_traps;
    // A normal exit pops the trap and jumps over the catch clause.
    _fs->Emit(OP_POPTRAP, 1);
    SQInteger jmp = _fs->EmitJump(OP_JMP);
    _fs->SetJump(trap, _fs->PC());
    _fs->MarkTarget();
    Expect(TK_CATCH);
    Expect('(');
    SQObjectPtr name = ExpectIdentifier();
    Expect(')');
    SQInteger scope = BeginScope();
    // The thrown value takes one stack slot on entry to the catch; it is counted here and named by
    // PushLocal.
    _fs->SetStack(_fs->Stack() + 1);
    _fs->PushLocal(name);
    ScopedStatement();
    EndScope(scope);
    _fs->SetJump(jmp, _fs->PC());
    _fs->MarkTarget();
}
