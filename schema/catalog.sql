-- Catalog database (CATAZORVEL.FDB): catalogs, the parameters row and the users.
-- Run on an empty UTF8 database: isql-fb -q -i catalog.sql localhost:/path/CATAZORVEL.FDB
-- Texts are VARCHAR (no padding); money is NUMERIC(15,2). There are no foreign keys: rows refer
-- to each other, also across the two databases, by key value only.

CREATE TABLE PRODUCTOS (
    CLAVE        VARCHAR(15) NOT NULL,
    DESCRIPCION  VARCHAR(60),
    PRECIO       NUMERIC(15,2),
    ALMACENABLE  VARCHAR(1),
    CODIGO       VARCHAR(13),
    VENTA        VARCHAR(1),
    CONSTRAINT PK_PRODUCTOS PRIMARY KEY (CLAVE)
);
-- The bar-code readers look products up by code.
CREATE INDEX IDX_PRODUCTOS_CODIGO ON PRODUCTOS (CODIGO);
-- The catalog window reads the products by description a page at a time.
CREATE INDEX IDX_PRODUCTOS_DESCRIPCION ON PRODUCTOS (DESCRIPCION, CLAVE);

CREATE TABLE MAT_PROD (
    CLAVE       VARCHAR(15) NOT NULL,
    CLAVE_PROD  VARCHAR(15) NOT NULL,
    CANTIDAD    NUMERIC(18,4),
    FACTOR      VARCHAR(1),
    CONSTRAINT PK_MAT_PROD PRIMARY KEY (CLAVE, CLAVE_PROD)
);

CREATE TABLE PROMOCIONES (
    CLAVE        VARCHAR(15) NOT NULL,
    HORA_INI     INTEGER NOT NULL,
    HORA_FIN     INTEGER,
    PRECIO       NUMERIC(15,2),
    DESCUENTO    NUMERIC(15,2),
    DIAS_APLICA  VARCHAR(7),
    CONSTRAINT PK_PROMOCIONES PRIMARY KEY (CLAVE, HORA_INI)
);

CREATE TABLE PRECIO_HORA (
    TIPO_MESA  VARCHAR(1) NOT NULL,
    MESA       SMALLINT NOT NULL,
    HORA_INI   SMALLINT NOT NULL,
    HORA_FIN   SMALLINT,
    PRECIO     NUMERIC(15,2),
    CONSTRAINT PK_PRECIO_HORA PRIMARY KEY (TIPO_MESA, MESA, HORA_INI)
);

CREATE TABLE MESEROS (
    CLAVE   INTEGER NOT NULL,
    NOMBRE  VARCHAR(120),
    CALLE   VARCHAR(100),
    CP      VARCHAR(10),
    CIUDAD  VARCHAR(80),
    RFC     VARCHAR(13),
    CURP    VARCHAR(18),
    TEL     VARCHAR(25),
    FAX     VARCHAR(25),
    CORREO  VARCHAR(35),
    CONSTRAINT PK_MESEROS PRIMARY KEY (CLAVE)
);

CREATE TABLE CAJEROS (
    CLAVE   INTEGER NOT NULL,
    NOMBRE  VARCHAR(120),
    CALLE   VARCHAR(100),
    CP      VARCHAR(10),
    CIUDAD  VARCHAR(80),
    RFC     VARCHAR(13),
    CURP    VARCHAR(18),
    TEL     VARCHAR(25),
    FAX     VARCHAR(25),
    CORREO  VARCHAR(35),
    CONSTRAINT PK_CAJEROS PRIMARY KEY (CLAVE)
);

CREATE TABLE CLIENTES (
    CLAVE          INTEGER NOT NULL,
    NOMBRE         VARCHAR(120),
    CALLE          VARCHAR(100),
    CODIGO_POSTAL  VARCHAR(10),
    CIUDAD         VARCHAR(80),
    RFC            VARCHAR(13),
    CURP           VARCHAR(18),
    TEL            VARCHAR(25),
    FAX            VARCHAR(25),
    CORREO         VARCHAR(35),
    CONTACTO       VARCHAR(50),
    COMISION       NUMERIC(15,2),
    DIAS_CREDITO   SMALLINT,
    PUNTOS         NUMERIC(15,2),
    ID_PUNTOS      VARCHAR(16),
    ANFITRION      INTEGER,
    CONSTRAINT PK_CLIENTES PRIMARY KEY (CLAVE)
);

CREATE TABLE FORMAS_PAGO (
    CLAVE          SMALLINT NOT NULL,
    FORMA_DE_PAGO  VARCHAR(50),
    OBS            VARCHAR(1),
    DEVO           VARCHAR(1),
    CONSTRAINT PK_FORMAS_PAGO PRIMARY KEY (CLAVE)
);

CREATE TABLE CTRL_LUCES (
    MESA     SMALLINT NOT NULL,
    TIPO     VARCHAR(1),
    IP       VARCHAR(15),
    PIN      SMALLINT,
    CANALES  SMALLINT,
    ID       VARCHAR(20),
    "KEY"    VARCHAR(16),
    CONSTRAINT PK_CTRL_LUCES PRIMARY KEY (MESA)
);

CREATE TABLE PARAMETROS (
    CLAVE              VARCHAR(1) NOT NULL,
    MESAS              SMALLINT,
    MESAS_BAR          SMALLINT,
    MESAS_CARAM        VARCHAR(135),
    MESAS_DOMINO       VARCHAR(135),
    MESAS_PLUS         VARCHAR(135),
    MINUTO_MIN         SMALLINT,
    MINUTO_MIN_CARAM   SMALLINT,
    MINUTO_MIN_DOMINO  SMALLINT,
    MINUTO_MIN_PLUS    SMALLINT,
    REDONDEO_ALZA      VARCHAR(1),
    CORTE_TIEMPO       VARCHAR(1),
    DECIMALES          VARCHAR(1),
    AGRUPA_TICKET      VARCHAR(1),
    SEL_IMP            VARCHAR(1),
    MONTO_PUNTO        NUMERIC(15,2),
    EMPRESA_SIS        VARCHAR(80),
    EFECTIVO           NUMERIC(15,2),
    CAJA_ABIERTA       VARCHAR(1),
    CAJERO             INTEGER,
    CONSTRAINT PK_PARAMETROS PRIMARY KEY (CLAVE)
);

-- PASSWD holds a salted hash string (salt and digest together), never the password.
CREATE TABLE USUARIOS (
    CLAVE   VARCHAR(10) NOT NULL,
    PASSWD  VARCHAR(128),
    NOMBRE  VARCHAR(40),
    ACCESO  BLOB SUB_TYPE 0,
    CONSTRAINT PK_USUARIOS PRIMARY KEY (CLAVE)
);

COMMIT;

-- Built-in rows.

-- The time charging writes its lines with these four products.
INSERT INTO PRODUCTOS (CLAVE, DESCRIPCION, PRECIO, ALMACENABLE, CODIGO, VENTA)
    VALUES ('TIEMPODEZORVEL', 'TIEMPO MESA BILLAR', 0, 'N', NULL, 'N');
INSERT INTO PRODUCTOS (CLAVE, DESCRIPCION, PRECIO, ALMACENABLE, CODIGO, VENTA)
    VALUES ('TIEMPODECARAMBO', 'TIEMPO MESA CARAMBOLA', 0, 'N', NULL, 'N');
INSERT INTO PRODUCTOS (CLAVE, DESCRIPCION, PRECIO, ALMACENABLE, CODIGO, VENTA)
    VALUES ('TIEMPODEDOMINO', 'TIEMPO MESA DOMINO', 0, 'N', NULL, 'N');
INSERT INTO PRODUCTOS (CLAVE, DESCRIPCION, PRECIO, ALMACENABLE, CODIGO, VENTA)
    VALUES ('TIEMPOMESAPLUS', 'TIEMPO MESA PLUS', 0, 'N', NULL, 'N');

-- 1 is cash (counted in the drawer), 3 is credit (creates a receivable).
INSERT INTO FORMAS_PAGO (CLAVE, FORMA_DE_PAGO, OBS, DEVO) VALUES (1, 'EFECTIVO', 'N', 'S');
INSERT INTO FORMAS_PAGO (CLAVE, FORMA_DE_PAGO, OBS, DEVO) VALUES (2, 'TARJETA', 'S', 'N');
INSERT INTO FORMAS_PAGO (CLAVE, FORMA_DE_PAGO, OBS, DEVO) VALUES (3, 'CREDITO', 'N', 'N');

-- The customer a charge uses when none is chosen.
INSERT INTO CLIENTES (CLAVE, NOMBRE, COMISION, DIAS_CREDITO, PUNTOS, ANFITRION)
    VALUES (0, 'PUBLICO EN GENERAL', 0, 0, 0, NULL);

-- The one parameters row: one table of each side, no special tables (45 empty slots), cash closed.
INSERT INTO PARAMETROS (CLAVE, MESAS, MESAS_BAR, MESAS_CARAM, MESAS_DOMINO, MESAS_PLUS,
        MINUTO_MIN, MINUTO_MIN_CARAM, MINUTO_MIN_DOMINO, MINUTO_MIN_PLUS,
        REDONDEO_ALZA, CORTE_TIEMPO, DECIMALES, AGRUPA_TICKET, SEL_IMP, MONTO_PUNTO,
        EMPRESA_SIS, EFECTIVO, CAJA_ABIERTA, CAJERO)
    VALUES ('1', 1, 1,
        '  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,',
        '  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,',
        '  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,  ,',
        0, 0, 0, 0,
        'N', 'N', 'S', 'N', 'N', 0,
        'TOLMEX', 0, 'N', NULL);

COMMIT;
