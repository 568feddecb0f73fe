-- Rules the package generator runs (its -L file) before it reads a package.
--
-- Every number a script hands to an integer parameter or field goes through one
-- conversion (Nx::LuaToNative, script/BindingSupport.h): the generator's own
-- cast of a double to a narrow integer is undefined outside the type's range,
-- where scripts expect truncation toward zero and the low bits kept.
--
-- Constructions, operators, conversions and indexing go through the templates
-- of script/BindingSupport.h, which use the native class's own constructor or
-- operator when it has one; a package may give a class script-only forms (a
-- constructor the engine type lacks, an operator on a plain number, a checked
-- index) as overloads next to its native types, without touching them.
--
-- Every self check asks Nx::ScriptSelfLive (script/BindingSupport.h) instead
-- of testing for null alone, so an object of a class that the client enters in
-- the registry of live pointers (script/ScriptPointers.h) is refused once it
-- has gone, through whichever class's function the script calls.
--
-- A package names the order in which it registers its type names with one
-- verbatim line "$// Type names: A B C" (names without spaces); the
-- generator's own order follows its hash table.
--
-- The generator writes its output in many small pieces, so the text is kept
-- back and rewritten as a whole once the package has been written. (The
-- generator's loader gives every vararg function the table arg, and rewrites
-- any other use of the vararg expression.)

local kept = nil
local plainWrite = write

function write(...)
    if kept and type(arg[1]) ~= "userdata" and _OUTPUT == kept.file then
        for i = 1, arg.n do
            kept.pieces[#kept.pieces + 1] = tostring(arg[i])
        end
        return true
    end
    return plainWrite(unpack(arg, 1, arg.n))
end

function pre_output_hook(package)
    kept = { file = _OUTPUT, pieces = {} }
end

-- ((T)  tolua_tonumber(tolua_S,2,0)) -> (Nx::LuaToNative< T >(tolua_tonumber(tolua_S,2,0)))
local function convertNumbers(text)
    local count
    text, count = string.gsub(text, "%(%(([%w_:%s]-)%)%s*(tolua_to%a*number)(%b())%)",
        function(ctype, fn, args)
            ctype = string.gsub(ctype, "^%s+", "")
            ctype = string.gsub(ctype, "%s+$", "")
            return "(Nx::LuaToNative< " .. ctype .. " >(" .. fn .. args .. "))"
        end)
    return text
end

local operatorNames = {
    ["+"] = "ScriptAdd", ["-"] = "ScriptSub", ["*"] = "ScriptMul", ["/"] = "ScriptDiv",
    ["=="] = "ScriptEqual", ["<"] = "ScriptLess", ["<="] = "ScriptLessEqual",
}

local function routeThroughTemplates(text)
    -- Mtolua_new((T)(args)) -> Nx::ScriptNew< T >(args)
    text = string.gsub(text, "Mtolua_new%(%(([^()]-)%)(%b())%)", "Nx::ScriptNew< %1 >%2")
    -- self->operator T() -> Nx::ScriptConvert< T >(*self)
    text = string.gsub(text, "self%->operator%s+([%w_:]+)%(%)", "Nx::ScriptConvert< %1 >(*self)")
    -- self->operator[](i) -> Nx::ScriptIndex(tolua_S,*self,i)
    text = string.gsub(text, "self%->operator%[%](%b())",
        function(args)
            return "Nx::ScriptIndex(tolua_S,*self," .. string.sub(args, 2, -1)
        end)
    -- self->operator+(x) -> Nx::ScriptAdd(*self,x); self->operator-() -> Nx::ScriptNegate(*self)
    text = string.gsub(text, "self%->operator([%+%-%*/=<]+)(%b())",
        function(op, args)
            if args == "()" then
                if op == "-" then
                    return "Nx::ScriptNegate(*self)"
                end
                error("#package rules: unary operator" .. op .. " is not supported")
            end
            local name = operatorNames[op]
            if not name then
                error("#package rules: operator" .. op .. " is not supported")
            end
            return "Nx::" .. name .. "(*self," .. string.sub(args, 2, -1)
        end)
    return text
end

-- if (!self) tolua_error(...) -> if (!Nx::ScriptSelfLive(tolua_S,self)) tolua_error(...)
local function checkLiveSelves(text)
    return (string.gsub(text, "if %(!self%) tolua_error", "if (!Nx::ScriptSelfLive(tolua_S,self)) tolua_error"))
end

-- The first argument's class check asks Nx::ScriptIsUserType first, which
-- accepts a userdata of exactly that class (or its non-const form) from one
-- registry lookup and leaves every other case to tolua's own check.
local function checkFirstTypesFast(text)
    return (string.gsub(text, "tolua_isusertype%(tolua_S,1,", "Nx::ScriptIsUserType(tolua_S,1,"))
end

-- Where the first argument's class check is Nx::ScriptIsUserType, the self
-- check takes the class that check found (left in the error record's type)
-- instead of looking it up again, and self is read from the userdata that
-- check found (Nx::ScriptSelf). The packages are built without
-- TOLUA_RELEASE, which would leave out the error record.
local function handSelvesTheirClass(text)
    return (string.gsub(text, "(\nstatic int tolua_[%w_]+ ?%(lua_State%* tolua_S%)\n{\n.-\n}\n)",
        function(body)
            if not string.find(body, "Nx::ScriptIsUserType(tolua_S,1,", 1, true) then
                return body
            end
            body = string.gsub(body, "tolua_tousertype%(tolua_S,1,0%)", "Nx::ScriptSelf(tolua_S,tolua_err.type)")
            return (string.gsub(body, "Nx::ScriptSelfLive%(tolua_S,self%)",
                "Nx::ScriptSelfLive(tolua_S,self,tolua_err.type)"))
        end))
end

-- A function bound from outside its class names the native function in its
-- self error; scripts know it by its script name, which its signature error
-- gives.
local function nameSelvesByScriptName(text)
    return (string.gsub(text, "(\nstatic int tolua_[%w_]+ ?%(lua_State%* tolua_S%)\n{\n.-\n}\n)",
        function(body)
            local name = string.match(body, "#ferror in function '([^']*)'")
            local native = string.match(body, "invalid 'self' in function '([^']*)'")
            -- An outside function is called with self as its first argument
            -- (a void one has no tolua_outside cast to tell it by).
            if not name or not native or
                not (string.find(body, "tolua_outside", 1, true) or string.find(body, native .. "(self", 1, true)) then
                return body
            end
            return (string.gsub(body, "invalid 'self' in function '[^']*'",
                "invalid 'self' in function '" .. name .. "'"))
        end))
end

-- Puts the tolua_usertype lines of tolua_reg_types in the order the package
-- names; every registered name must be named once, and no other.
local function orderTypeNames(text)
    local listed = string.match(text, "\n// Type names: ([^\n]*)")
    if not listed then
        return text
    end
    local order = {}
    for name in string.gmatch(listed, "%S+") do
        order[#order + 1] = name
    end
    local head, body, tail = string.match(text,
        "(static void tolua_reg_types %(lua_State%* tolua_S%)\n{\n)(.-)(}\n)")
    if not head then
        error("#package rules: no type registration to order")
    end
    local present = {}
    local count = 0
    for name in string.gmatch(body, 'tolua_usertype%(tolua_S,"([^"]*)"%);') do
        present[name] = true
        count = count + 1
    end
    local lines = {}
    for _, name in ipairs(order) do
        if not present[name] then
            error("#package rules: type " .. name .. " is named but not registered")
        end
        present[name] = nil
        lines[#lines + 1] = ' tolua_usertype(tolua_S,"' .. name .. '");\n'
    end
    if next(present) then
        error("#package rules: type " .. next(present) .. " is registered but not named")
    end
    local rest = string.gsub(body, ' tolua_usertype%(tolua_S,"[^"]*"%);\n', "")
    local first = string.find(text, head, 1, true)
    return string.sub(text, 1, first - 1) .. head .. table.concat(lines) .. rest .. tail ..
        string.sub(text, first + string.len(head) + string.len(body) + string.len(tail))
end

-- A function's result of a type without a class in any package (an opaque
-- box) belongs to the script, but the generator attaches the collector it
-- writes for the type to nothing, so the box would never be freed: the type
-- gets it once its name is registered, unless a collector is there already.
local function collectOpaqueValues(text)
    local head, body, tail = string.match(text,
        "(static void tolua_reg_types %(lua_State%* tolua_S%)\n{\n)(.-)(}\n)")
    if not head then
        return text
    end
    local lines = {}
    for name in string.gmatch(text, "static int tolua_collect_([%w_]+) %(lua_State%* tolua_S%)") do
        if string.find(body, 'tolua_usertype(tolua_S,"' .. name .. '");', 1, true) and
            not string.find(text, 'tolua_cclass(tolua_S,"' .. name .. '",', 1, true) then
            lines[#lines + 1] = ' Nx::ScriptSetCollector(tolua_S,"' .. name .. '",tolua_collect_' .. name .. ');\n'
        end
    end
    if #lines == 0 then
        return text
    end
    local first = string.find(text, head, 1, true)
    return string.sub(text, 1, first - 1) .. head .. body .. table.concat(lines) .. tail ..
        string.sub(text, first + string.len(head) + string.len(body) + string.len(tail))
end

function post_output_hook(package)
    local text = table.concat(kept.pieces)
    local file = kept.file
    kept = nil
    text = string.gsub(text, '#include "tolua%+%+%.h"\n',
        '#include "tolua++.h"\n#include "script/BindingSupport.h"\n', 1)
    -- The same package gives the same bytes (no date), so the compiler cache
    -- shares its objects.
    text = string.gsub(text, "(Generated automatically by [^\n]-) on [^\n]*", "%1.", 1)
    text = convertNumbers(text)
    text = routeThroughTemplates(text)
    text = checkLiveSelves(text)
    text = checkFirstTypesFast(text)
    text = handSelvesTheirClass(text)
    text = nameSelvesByScriptName(text)
    -- A value of another package's class is collected by that class's own
    -- collector; the copy written here may stay unused.
    text = string.gsub(text, "\nstatic int tolua_collect_", "\n[[maybe_unused]] static int tolua_collect_")
    text = orderTypeNames(text)
    text = collectOpaqueValues(text)
    -- A number conversion the rule above did not recognise would keep the
    -- generator's plain cast: refuse the package instead.
    local left = string.match(text, "%([^()]*%)%s*tolua_to%a*number%b()")
    if left then
        error("#package rules: number conversion left unconverted: " .. left)
    end
    plainWrite(file, text)
end
