-- Schema of the receipt database. The same text serves SQLite and PostgreSQL through their ODBC drivers.
-- Text limits are byte counts of GBK text, checked by the program; amounts and ratios are
-- 8-byte floating point; dates are stored at 00:00:00.

create table dw (
  dwmc  varchar(50) not null primary key,
  dz    varchar(255),
  lxdh  varchar(50),
  czdh  varchar(50),
  xylx  varchar(20),
  xsw   integer,
  mrlx  double precision,
  iflxh double precision,
  ifrq  double precision
);

create table yh (
  yhid varchar(3) not null primary key,
  yhmc varchar(20),
  mm   varchar(128),
  gly  varchar(2),
  bz   varchar(50)
);

create table ks (
  ks     varchar(20) not null primary key,
  iftygs double precision,
  bt     double precision,
  bz     varchar(50)
);

create table ys (
  ys   varchar(20) not null primary key,
  lxdh varchar(30),
  bz   varchar(50)
);

create table sfxm (
  sfxm2  varchar(30) not null primary key,
  sfxm   varchar(20),
  mrje   double precision,
  ifzf   double precision,
  bz     varchar(50),
  choose double precision default 0
);

create table bxbl (
  ylzl varchar(20) not null,
  lx   varchar(10) not null,
  qfx  double precision,
  bxbl double precision,
  ifxg integer,
  primary key (ylzl, lx)
);

create table sfxmbxbl (
  ylzl  varchar(20) not null,
  lx    varchar(10) not null,
  sfxm2 varchar(30) not null,
  sfxm  varchar(20),
  bxbl  double precision,
  primary key (ylzl, lx, sfxm2)
);

create table jsfs (
  jsfs varchar(20) not null primary key,
  bz   varchar(50)
);

create table colname (
  colid  varchar(40) not null primary key,
  colnme varchar(60)
);

create table sfsj (
  xlh   varchar(15) not null primary key,
  ylzl  varchar(20),
  zyks  varchar(20),
  zyh   varchar(15),
  rq    timestamp,
  xm    varchar(100),
  lx    varchar(10),
  zyrq  timestamp,
  cyrq  timestamp,
  ybje  double precision,
  grje  double precision,
  jsfs  varchar(20),
  yjje  double precision,
  bsje  double precision,
  sfdw  varchar(30),
  shy   varchar(20),
  sfy   varchar(20),
  ys    varchar(20),
  jsgs  varchar(3),
  zf    varchar(2),
  shbzh varchar(30),
  blh   varchar(50),
  yylx  varchar(50),
  xb    varchar(4)
);
create index sfsj_rq on sfsj (rq);

create table sjsfxm (
  xlh   varchar(15) not null,
  sfxm2 varchar(30) not null,
  je    double precision,
  primary key (xlh, sfxm2)
);
